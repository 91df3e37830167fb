#include "sky/projected_sky_cache.h"

namespace slx {

bool ProjectedSkyCache::Same(const Key& a, const Key& b) {
  // A field or scale that is not a number never equals itself: such a view is projected again,
  // as it would be anyway (it draws nothing).
  return a.Stars == b.Stars && a.Version == b.Version && a.Fov.RAMin == b.Fov.RAMin &&
         a.Fov.RAMax == b.Fov.RAMax && a.Fov.DecMin == b.Fov.DecMin &&
         a.Fov.DecMax == b.Fov.DecMax && a.Fov.LimitMag == b.Fov.LimitMag && a.Scale == b.Scale &&
         a.MaxY == b.MaxY;
}

const ProjectedSky& ProjectedSkyCache::Sky(const TStarList& stars, const FieldOfView& fov,
                                           double scale, int max_y) {
  const Key key{&stars, stars.Version(), fov, scale, max_y};
  if (sky_ && key_ && Same(*key_, key)) return *sky_;
  Forget();
  sky_ = std::make_unique<ProjectedSky>(stars, fov, scale, max_y);
  if (key.Version != 0) key_ = key;
  return *sky_;
}

void ProjectedSkyCache::Forget() {
  key_.reset();
  hidden_.reset();
  sky_.reset();
}

}  // namespace slx
