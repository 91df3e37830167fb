// The application's ten commands, given by the menu items.
#pragma once

#include <cstdint>

namespace slx {

inline constexpr std::uint16_t cmAbout = 120;
inline constexpr std::uint16_t cmOpenCatalog = 121;
inline constexpr std::uint16_t cmCloseCatalog = 122;
inline constexpr std::uint16_t cmReadCatalog = 123;
inline constexpr std::uint16_t cmShow3D = 124;
inline constexpr std::uint16_t cmLoadData = 125;
inline constexpr std::uint16_t cmSaveData = 126;
inline constexpr std::uint16_t cmClearData = 127;
inline constexpr std::uint16_t cmShow2D = 128;
inline constexpr std::uint16_t cmExitApp = 129;

}  // namespace slx
