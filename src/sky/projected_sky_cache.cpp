/*
 * Keeps at most one projected sky and one star finder, each paired with the key it was built from,
 * and rebuilds either when a request's key differs. A miss in Sky() drops the finder and the
 * hidden red images too, whereas a miss in Finder() leaves the projection alone.
 */
#include "sky/projected_sky_cache.h"

#include <bit>
#include <cstdint>

namespace slx {

bool ProjectedSkyCache::Same(const Key& a, const Key& b) {
  // Bit for bit: a field that is not a number (a loaded file may hold anything) is the same field
  // when it has the same bits.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  // Comparing bits also makes 0.0 and -0.0 differ, which costs only a rebuild.
  return a.Stars == b.Stars && a.Version == b.Version && bits(a.Fov.RAMin) == bits(b.Fov.RAMin) &&
         bits(a.Fov.RAMax) == bits(b.Fov.RAMax) && bits(a.Fov.DecMin) == bits(b.Fov.DecMin) &&
         bits(a.Fov.DecMax) == bits(b.Fov.DecMax) && bits(a.Fov.LimitMag) == bits(b.Fov.LimitMag) &&
         bits(a.Scale) == bits(b.Scale) && a.MaxY == b.MaxY;
}

const ProjectedSky& ProjectedSkyCache::Sky(const TStarList& stars, const FieldOfView& fov,
                                           double scale, int max_y) {
  const Key key{&stars, stars.Version(), fov, scale, max_y};
  if (Kept(key)) return *sky_;
  Forget();
  sky_ = std::make_unique<ProjectedSky>(stars, fov, scale, max_y);
  // Set only after construction succeeds. With version 0 the key stays empty, so the returned
  // reference holds but the next call projects again.
  if (key.Version != 0) key_ = key;
  return *sky_;
}

bool ProjectedSkyCache::Holds(const TStarList& stars, const FieldOfView& fov, double scale,
                              int max_y) const {
  return hidden_ && Kept({&stars, stars.Version(), fov, scale, max_y});
}

bool ProjectedSkyCache::HoldsFinder(const TStarList& stars, const FieldOfView& fov, double scale,
                                    int max_x, int max_y) const {
  // The column limit is compared apart from the key, which the projection shares and which has
  // only rows: going from max_x 639 to 799 rebuilds the finder alone.
  return finder_ && finder_key_ && finder_max_x_ == max_x &&
         Same(*finder_key_, {&stars, stars.Version(), fov, scale, max_y});
}

const StarFinder& ProjectedSkyCache::Finder(const TStarList& stars, const FieldOfView& fov,
                                            double scale, int max_x, int max_y) {
  if (HoldsFinder(stars, fov, scale, max_x, max_y)) return *finder_;
  const Key key{&stars, stars.Version(), fov, scale, max_y};
  finder_key_.reset();
  finder_.reset();  // given back before the new one is made
  finder_ = std::make_unique<StarFinder>(stars, fov, scale, max_x, max_y);
  finder_max_x_ = max_x;
  if (key.Version != 0) finder_key_ = key;
  return *finder_;
}

// Ends every reference handed out by Sky(), Hidden() and Finder().
void ProjectedSkyCache::Forget() {
  key_.reset();
  hidden_.reset();
  sky_.reset();
  finder_key_.reset();
  finder_.reset();
}

}  // namespace slx
