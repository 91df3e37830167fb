// The projection of a view kept between openings of the views: both views of the same stars and
// field draw from one projection, and the anaglyph's hidden red images, once found, stay known.
// Opening a view again then costs one picture, not the projection of every star again; the index
// of the star under the pointer is kept the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/sky_state.h"
#include "core/star_list.h"
#include "sky/anaglyph.h"
#include "sky/projected_sky.h"
#include "sky/star_finder.h"

namespace slx {

class ProjectedSkyCache {
 public:
  // ProjectedSky(stars, fov, scale, max_y): the one kept when it was made from this list, at the
  // same version, for the same field, scale and rows; else a new one, kept in its place (the old
  // one given back first, so that the two never hold memory at once). Valid until the next call
  // or Forget(). A list being built (no version) is projected each time and kept for no later
  // call.
  const ProjectedSky& Sky(const TStarList& stars, const FieldOfView& fov, double scale, int max_y);

  // Whether Sky(stars, fov, scale, max_y) would return the one kept, its hidden red images known.
  bool Holds(const TStarList& stars, const FieldOfView& fov, double scale, int max_y) const;

  // The hidden red images found for the sky last returned, or null while they are not known.
  const HiddenRedImages* Hidden() const { return hidden_ ? &*hidden_ : nullptr; }
  // Keeps `hidden`, found for the sky last returned by Sky().
  void KeepHidden(HiddenRedImages hidden) { hidden_ = std::move(hidden); }

  // StarFinder(stars, fov, scale, max_x, max_y): the one kept when it was made for the same list,
  // version, field, scale, columns and rows; else a new one, kept in its place. Valid until the
  // next call or Forget(). As with Sky(), a list being built is indexed at every call.
  const StarFinder& Finder(const TStarList& stars, const FieldOfView& fov, double scale, int max_x,
                           int max_y);
  // Whether Finder(stars, fov, scale, max_x, max_y) would return the one kept.
  bool HoldsFinder(const TStarList& stars, const FieldOfView& fov, double scale, int max_x,
                   int max_y) const;

  // Gives the memory back: the data are about to change (a read, a load, a clear).
  void Forget();

 private:
  struct Key {
    const TStarList* Stars = nullptr;
    std::uint64_t Version = 0;
    FieldOfView Fov;
    double Scale = 0;
    int MaxY = 0;
  };
  static bool Same(const Key& a, const Key& b);
  bool Kept(const Key& key) const { return sky_ && key_ && Same(*key_, key); }

  std::optional<Key> key_;  // what sky_ was made for; none when it must not be used again
  std::unique_ptr<ProjectedSky> sky_;
  std::optional<HiddenRedImages> hidden_;
  std::optional<Key> finder_key_;  // what finder_ was made for, with finder_max_x_
  int finder_max_x_ = 0;
  std::unique_ptr<StarFinder> finder_;
};

}  // namespace slx
