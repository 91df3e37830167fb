#include "gfx/terminal_presenters.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <system_error>
#include <utility>

#include "gfx/blocks.h"
#include "gfx/key_script.h"
#include "gfx/kitty.h"
#include "gfx/panel_cells.h"
#include "gfx/png_io.h"
#include "gfx/reduce.h"
#include "gfx/sixel.h"
#include "term/errno_reason.h"

namespace slx {
namespace {

// A cell's size in pixels, as the terminal tells it; 10x20 when it does not.
struct CellPixels {
  int Width = 10;
  int Height = 20;
};
CellPixels CellSize(const TTermSize& size) {
  if (size.Cols <= 0 || size.Rows <= 0 || size.PixelWidth < size.Cols ||
      size.PixelHeight < size.Rows)
    return {};
  return {size.PixelWidth / size.Cols, size.PixelHeight / size.Rows};
}

// What the three terminal presenters share: the terminal, its keys, repainting the last frame
// when the window size changes. A subclass only turns a frame into bytes.
class TTerminalPresenter : public TPresenter {
 public:
  TTerminalPresenter(std::unique_ptr<TTerminalDevice> terminal, std::string_view typed)
      : terminal_(std::move(terminal)), keys_(*terminal_) {
    keys_.Preload(typed);
  }
  ~TTerminalPresenter() override { Close(); }

  bool Open(std::string& /*reason*/) override {
    continues_ = ContinueCount();
    terminal_->EnterScreen();
    if (HasPanel()) {
      // The pointer names what it is over; the reports end with the view (Restore) and on every
      // signal's way out, which the terminal has recorded.
      terminal_->EnablePointer(false);
      keys_.OnPointer([this](const TMouseReport& report) { Point(report); });
      // Reports in pixels where the terminal has them: asked, and switched on when it answers
      // that it knows the mode (a terminal that does not answers nothing, or 0).
      keys_.OnModeReport([this](const TModeReport& mode) {
        if (mode.Number != kPixelReports || pixels_ || mode.State < 1 || mode.State > 3) return;
        terminal_->EnablePointer(true);
        pixels_ = true;
      });
      terminal_->Write(kAskPixelReports);
    }
    open_ = true;
    return true;
  }

  bool Present(const TFrameBuffer& frame, std::string& reason) override {
    last_ = frame;
    const TTermSize size = terminal_->Size();
    const bool changed = !shown_ || size != size_;
    size_ = size;
    shown_ = true;
    if (!terminal_->Write(Render(last_, size_, changed))) {
      reason = "zápis na terminál selhal";
      return false;
    }
    if (HasPanel()) {
      panel_ = PanelFor(pointer_);
      const TCellRect picture = PictureCells(size_);
      terminal_->Write(EncodeScale(panel_, size_, picture, last_.Palette()));
      terminal_->Write(EncodePanel(panel_, PanelArea(size_, picture), last_.Palette(), utf8_));
    }
    return true;
  }

  TKeyEvent WaitKey() override {
    return keys_.Wait([this] {
      if (StopRequested()) return false;
      bool repaint = false;
      if (const std::uint32_t continues = ContinueCount(); continues != continues_) {
        continues_ = continues;  // back from a stop: the screen was the shell's meanwhile
        repaint = shown_;
        shown_ = false;  // the frame is drawn anew, after clearing
      }
      if (repaint || (shown_ && terminal_->Size() != size_)) {
        std::string ignored;
        Present(last_, ignored);
      }
      return true;
    });
  }

  void Close() final {
    if (!open_) return;
    open_ = false;
    if (!leave_.empty()) terminal_->Write(leave_);
    terminal_->Restore();
  }

 protected:
  // The bytes that show `frame` on a terminal of `size`; `changed` when the screen must be
  // cleared first (first frame, other size).
  virtual std::string Render(const TFrameBuffer& frame, const TTermSize& size, bool changed) = 0;
  // The cells the picture takes on a terminal of `size` (where Render puts it).
  virtual TCellRect PictureCells(const TTermSize& size) const = 0;

  std::string leave_;  // written before the screen is given back

 private:
  // A pointer report: the panel for the pixel under it, written beside the picture. The picture
  // is drawn again only where the one-line panel of a narrow terminal covered its bottom row and
  // nothing is named any more.
  void Point(const TMouseReport& report) {
    if (!shown_ || report.Action == TMouseAction::WheelUp ||
        report.Action == TMouseAction::WheelDown)
      return;
    const TCellRect picture = PictureCells(size_);
    const bool in_pixels =
        pixels_ && size_.PixelWidth >= size_.Cols && size_.PixelHeight >= size_.Rows;
    const std::optional<TPixel> pixel =
        in_pixels ? PixelOfTerminalPixel(report.x, report.y, size_.PixelWidth / size_.Cols,
                                         size_.PixelHeight / size_.Rows, picture)
                  : PixelOfCell(report.x, report.y, picture);
    if (pixel == pointer_) return;
    pointer_ = pixel;
    const TPanelArea area = PanelArea(size_, picture);
    const bool covered = area.Place == TPanelPlace::OverBottomRow && panel_.Identified;
    panel_ = PanelFor(pointer_);
    if (covered && !panel_.Identified) {
      std::string ignored;
      Present(last_, ignored);
      return;
    }
    terminal_->Write(EncodePanel(panel_, area, last_.Palette(), utf8_));
  }

  static constexpr int kPixelReports = 1016;
  static constexpr std::string_view kAskPixelReports = "\x1b[?1016$p";

  bool utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  bool pixels_ = false;            // the reports come in the terminal's pixels
  std::optional<TPixel> pointer_;  // the frame pixel under the pointer, if it is over the picture
  TPanel panel_;                   // what the panel shows now

  std::unique_ptr<TTerminalDevice> terminal_;
  TTerminalKeys keys_;
  bool open_ = false;
  bool shown_ = false;           // a frame has been presented (and is still on the screen)
  std::uint32_t continues_ = 0;  // ContinueCount() when the screen was last ours
  TTermSize size_;               // the size the last frame was rendered for
  TFrameBuffer last_;
};

class TBlocksPresenter final : public TTerminalPresenter {
 public:
  TBlocksPresenter(std::unique_ptr<TTerminalDevice> terminal, std::string_view typed,
                   TBlockGlyphs glyphs)
      : TTerminalPresenter(std::move(terminal), typed),
        // The text interface falls back to ASCII in the same locales.
        glyphs_(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? glyphs : TBlockGlyphs::Spaces) {}
  std::string_view Name() const override { return "blocks"; }

 protected:
  std::string Render(const TFrameBuffer& frame, const TTermSize& size, bool changed) override {
    const TCellRect cells = PictureCells(size);
    return EncodeBlocksAt(frame, TBlocksLayout{cells.Left, cells.Top, cells.Cols, cells.Rows},
                          changed, glyphs_);
  }
  TCellRect PictureCells(const TTermSize& size) const override {
    const auto fit = [](const TTermSize& room) {
      const TBlocksLayout layout = BlocksLayout(room);
      return TCellRect{layout.Left, layout.Top, layout.Cols, layout.Rows};
    };
    return HasPanel() ? PictureWithPanel(size, fit) : fit(size);
  }

 private:
  TBlockGlyphs glyphs_;
};

class TSixelPresenter final : public TTerminalPresenter {
 public:
  TSixelPresenter(std::unique_ptr<TTerminalDevice> terminal, std::string_view typed,
                  std::optional<TTmuxPane> tmux)
      : TTerminalPresenter(std::move(terminal), typed), tmux_(tmux) {}
  std::string_view Name() const override { return "sixel"; }

 protected:
  std::string Render(const TFrameBuffer& frame, const TTermSize& size, bool changed) override {
    TIndexImage reduced;
    const TIndexView view = Fitted(frame, size, reduced);
    if (tmux_) {
      // tmux clears its cells of the pane; the picture goes past it, placed on the outer screen.
      std::string out = changed ? "\x1b[2J" : "";
      const int cell_height = size.Rows > 0 ? size.PixelHeight / size.Rows : 0;
      return out + EncodeSixelThroughTmux(view, tmux_->Top, tmux_->Left, cell_height);
    }
    std::string out = "\x1b[?2026h";
    if (changed) out += "\x1b[2J";
    out += "\x1b[H";
    std::optional<std::string> library = EncodeSixelWithLibrary(view);
    out += library ? *library : EncodeSixel(view);
    out += "\x1b[?2026l";
    return out;
  }
  // At the top left, in as many cells as its pixels cover.
  TCellRect PictureCells(const TTermSize& size) const override {
    const auto [width, height] = FittedSize(size);
    const CellPixels cell = CellSize(size);
    return {0, 0, std::min((width + cell.Width - 1) / cell.Width, size.Cols),
            std::min((height + cell.Height - 1) / cell.Height, size.Rows)};
  }

 private:
  // The frame as shown on `size`; `reduced` holds the pixels when it had to shrink.
  static TIndexView Fitted(const TFrameBuffer& frame, const TTermSize& size, TIndexImage& reduced) {
    const auto [width, height] = FittedSize(size);
    if (width == TFrameBuffer::kWidth && height == TFrameBuffer::kHeight) return frame.View();
    reduced = ReduceKeepingStars(frame.View(), width, height);
    return reduced.View();
  }
  static std::pair<int, int> FittedSize(const TTermSize& size) {
    // Shrink to the window (one text row spare, so the picture never scrolls it) when the
    // terminal tells its pixel size and the frame does not fit; native size otherwise.
    int width = TFrameBuffer::kWidth;
    int height = TFrameBuffer::kHeight;
    if (size.PixelWidth > 0 && size.PixelHeight > 0 && size.Rows > 1) {
      const int room_h = size.PixelHeight - size.PixelHeight / size.Rows;
      if (size.PixelWidth < width || room_h < height) {
        const double scale = std::min(static_cast<double>(size.PixelWidth) / width,
                                      static_cast<double>(room_h) / height);
        width = std::max(1, static_cast<int>(width * scale));
        height = std::max(1, static_cast<int>(height * scale));
      }
    }
    return {width, height};
  }

  std::optional<TTmuxPane> tmux_;
};

class TKittyPresenter final : public TTerminalPresenter {
 public:
  TKittyPresenter(std::unique_ptr<TTerminalDevice> terminal, std::string_view typed,
                  std::optional<TTmuxPane> tmux)
      : TTerminalPresenter(std::move(terminal), typed), tmux_(tmux) {
    leave_ = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";
    if (tmux_) leave_ = WrapForTmux(leave_);
  }
  std::string_view Name() const override { return "kitty"; }

 protected:
  std::string Render(const TFrameBuffer& frame, const TTermSize& size, bool changed) override {
    std::string error;
    const std::vector<std::uint8_t> png = EncodePng(frame.View(), error);
    TKittyPlacement placement = Placement(size);
    if (!tmux_) return EncodeKitty(png, placement, changed);
    placement.Top += tmux_->Top;
    placement.Left += tmux_->Left;
    // tmux clears its cells of the pane; the picture goes past it.
    std::string out = changed ? "\x1b[2J" : "";
    return out + EncodeKittyThroughTmux(png, placement);
  }
  TCellRect PictureCells(const TTermSize& size) const override {
    const TKittyPlacement placement = Placement(size);
    if (placement.Cols > 0) return {placement.Left, placement.Top, placement.Cols, placement.Rows};
    const CellPixels cell = CellSize(size);  // the image's own size from the top left
    return {0, 0, std::min((TFrameBuffer::kWidth + cell.Width - 1) / cell.Width, size.Cols),
            std::min((TFrameBuffer::kHeight + cell.Height - 1) / cell.Height, size.Rows)};
  }

 private:
  // KittyPlacement's, moved aside for the panel.
  TKittyPlacement Placement(const TTermSize& size) const {
    const TKittyPlacement full = KittyPlacement(size);
    if (!HasPanel() || full.Cols == 0) return full;
    const TCellRect cells = PictureWithPanel(size, [](const TTermSize& room) {
      const TKittyPlacement p = KittyPlacement(room);
      return TCellRect{p.Left, p.Top, p.Cols, p.Rows};
    });
    return {cells.Left, cells.Top, cells.Cols, cells.Rows};
  }

  std::optional<TTmuxPane> tmux_;
};

class TOffscreenPresenter final : public TPresenter {
 public:
  TOffscreenPresenter(std::string frames_dir, std::int64_t next_frame,
                      std::unique_ptr<TTerminalDevice> terminal, std::deque<TKeyEvent> script)
      : frames_dir_(std::move(frames_dir)),
        next_frame_(next_frame),
        terminal_(std::move(terminal)),
        script_(std::move(script)) {
    if (terminal_) keys_ = std::make_unique<TTerminalKeys>(*terminal_);
  }
  ~TOffscreenPresenter() override { Close(); }

  std::string_view Name() const override { return "offscreen"; }
  bool Open(std::string& /*reason*/) override { return true; }

  bool Present(const TFrameBuffer& frame, std::string& reason) override {
    if (frames_dir_.empty()) return true;
    const std::filesystem::path dir(frames_dir_);
    const std::string name = FrameFileName(next_frame_);
    ++next_frame_;
    if (!WritePngFile(frame.View(), (dir / name).string(), reason)) return false;
    if (!HasPanel()) return true;
    // No pointer here: the panel says where the view looks, in a text file beside the frame.
    const std::string text = PanelText(PanelFor(std::nullopt));
    const std::string text_name = name.substr(0, name.size() - 4) + ".txt";
    return WriteWholeFile({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                          (dir / text_name).string(), reason);
  }

  TKeyEvent WaitKey() override {
    if (keys_) return keys_->Wait([this] { return !StopRequested(); });
    if (script_.empty()) return kEscKey;
    const TKeyEvent key = script_.front();
    script_.pop_front();
    return key;
  }

  void Close() override {
    keys_.reset();
    if (terminal_) terminal_->Restore();
  }

 private:
  std::string frames_dir_;
  std::int64_t next_frame_;
  std::unique_ptr<TTerminalDevice> terminal_;  // null: keys from script_
  std::unique_ptr<TTerminalKeys> keys_;        // reads terminal_
  std::deque<TKeyEvent> script_;
};

// One more than the highest frame-NNNN.png in `dir`, 1 when there is none. Numbers of up to 18
// digits count: far enough below the 64-bit limit that counting on from them cannot overflow.
std::int64_t NextFrameNumber(const std::filesystem::path& dir) {
  std::int64_t highest = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("frame-") || !name.ends_with(".png")) continue;
    const std::string_view digits = std::string_view(name).substr(6, name.size() - 10);
    if (digits.size() > 18) continue;
    std::int64_t n = 0;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (err == std::errc() && end == digits.data() + digits.size()) highest = std::max(highest, n);
  }
  return highest + 1;
}

// Why no file can be created in `dir` (empty if one can): a probe file is made and removed
// again, since the permission bits say nothing for root and nothing of a read-only mount.
std::string CannotCreateFileIn(const std::string& dir) {
  std::string probe = (std::filesystem::path(dir) / ".frame-probe-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return ErrnoReason(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

}  // namespace

std::string FrameFileName(std::int64_t n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "frame-" + digits + ".png";
}

std::unique_ptr<TPresenter> MakeKittyPresenter(std::unique_ptr<TTerminalDevice> terminal,
                                               std::string_view typed,
                                               std::optional<TTmuxPane> tmux) {
  return std::make_unique<TKittyPresenter>(std::move(terminal), typed, tmux);
}

std::unique_ptr<TPresenter> MakeSixelPresenter(std::unique_ptr<TTerminalDevice> terminal,
                                               std::string_view typed,
                                               std::optional<TTmuxPane> tmux) {
  return std::make_unique<TSixelPresenter>(std::move(terminal), typed, tmux);
}

std::unique_ptr<TPresenter> MakeBlocksPresenter(std::unique_ptr<TTerminalDevice> terminal,
                                                std::string_view typed, TBlockGlyphs glyphs) {
  return std::make_unique<TBlocksPresenter>(std::move(terminal), typed, glyphs);
}

TPresenterStart StartOffscreenPresenter(const TGraphConfig& config) {
  std::int64_t next_frame = 1;
  if (!config.FramesDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(config.FramesDir, ec);
    if (ec || !std::filesystem::is_directory(config.FramesDir)) {
      return {nullptr, "adresář pro snímky nelze vytvořit: " + config.FramesDir +
                           (ec ? ": " + ErrnoReason(ec.value()) : std::string())};
    }
    if (const std::string why = CannotCreateFileIn(config.FramesDir); !why.empty())
      return {nullptr, "do adresáře pro snímky nelze zapisovat: " + config.FramesDir + ": " + why};
    next_frame = NextFrameNumber(config.FramesDir);
  }
  // A key script, when given, drives the views even from a terminal (frames made to order).
  if (config.StdinIsTty && config.Keys.empty()) {
    std::string reason;
    const int fd = config.TerminalFd >= 0 ? config.TerminalFd : STDIN_FILENO;
    std::unique_ptr<TTerminalDevice> terminal = TTerminalDevice::Adopt(fd, fd, reason);
    if (!terminal || !terminal->EnterRaw(reason)) return {nullptr, reason};
    return {std::make_unique<TOffscreenPresenter>(config.FramesDir, next_frame, std::move(terminal),
                                                  std::deque<TKeyEvent>{}),
            ""};
  }
  TKeyScript script = ParseKeyScript(config.Keys);
  if (!script.Error.empty()) return {nullptr, "SIDERALUX_KEYS: " + script.Error};
  return {std::make_unique<TOffscreenPresenter>(
              config.FramesDir, next_frame, nullptr,
              std::deque<TKeyEvent>(script.Keys.begin(), script.Keys.end())),
          ""};
}

}  // namespace slx
