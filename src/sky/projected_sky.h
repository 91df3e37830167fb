// The stars of a view projected once, for a picture drawn again and again while the view is open.
//
// The scale, the places and the radii of a view do not change while it is open; only the anaglyph's
// green images move. So every star is projected once into a compact record, and the records are
// sorted into horizontal bands of rows, each band keeping its stars in list order. A band can then
// be drawn by its own thread: it paints only its own rows, and within them later stars still cover
// earlier ones, so the picture is the one drawn star by star.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/sky_state.h"
#include "core/star_list.h"

namespace slx {

// One star that has a place and a radius on the screen.
struct ProjectedStar {
  std::int32_t x;   // Round((RAMax - RA) * scale): the red image's x when it fits 16 bits
  std::int16_t y;   // as ProjectStar gives it
  std::int16_t R;   // as ProjectStar gives it, >= 0
  double Parallax;  // for the green image's offset
};

class ProjectedSky {
 public:
  // A band: the rows first_row..last_row and, in list order, the stars whose discs reach them.
  struct Band {
    int FirstRow = 0;
    int LastRow = -1;
    std::span<const ProjectedStar> Stars;  // held by the ProjectedSky
  };

  // Projects every star of `stars` as ProjectStar does on a screen of rows 0..max_y and sorts them
  // into bands for `threads` threads (0: SharedThreads()). Stars without a row and a radius, and
  // those whose discs lie wholly above or below the screen, are left out; so is everything when
  // the field cannot be projected at `scale`. Without the memory for the copy (some 16 bytes a
  // star) the result is not Complete(), holds no band, and refers to `stars`, which must then
  // outlive it unchanged.
  ProjectedSky(const TStarList& stars, const FieldOfView& fov, double scale, int max_y,
               unsigned threads = 0);

  // The field could be projected (ViewDrawable).
  bool Drawable() const { return drawable_; }
  // False when the memory ran out: the views then draw from the list, one star at a time.
  bool Complete() const { return complete_; }
  // What to draw from when not Complete(); null otherwise.
  const TStarList* List() const { return complete_ ? nullptr : stars_; }
  const FieldOfView& Field() const { return fov_; }
  double Scale() const { return scale_; }
  // Stars in the list, drawn or not.
  std::size_t ListSize() const { return list_size_; }
  unsigned Threads() const { return threads_; }
  const std::vector<Band>& Bands() const { return bands_; }

  // Calls draw(band) for every band, on up to Threads() threads; returns when all are done.
  // `draw` must paint only the band's rows and must not throw.
  void ForEachBand(const std::function<void(const Band&)>& draw) const;

 private:
  void Build(const TStarList& stars, const FieldOfView& fov, double scale, int max_y);

  bool drawable_ = false;
  bool complete_ = true;
  const TStarList* stars_ = nullptr;
  FieldOfView fov_;
  double scale_ = 0;
  std::size_t list_size_ = 0;
  unsigned threads_ = 1;
  std::vector<Band> bands_;
  struct FreeStorage {
    void operator()(ProjectedStar* stars) const;
  };
  std::unique_ptr<ProjectedStar[], FreeStorage> storage_;  // the bands' stars, one after another
};

}  // namespace slx
