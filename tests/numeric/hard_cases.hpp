// SPDX-License-Identifier: MIT
// Arguments whose logarithm lies extremely close to a midpoint between two doubles, with
// the correctly rounded result (MPFR). Found by tests/numeric/log_hard_search.cpp; the third
// column is log2 of the distance to the midpoint in ulps. Every row lies closer to a midpoint
// than the fast evaluation's rounding test lets through (about 2^-15 ulp, with an error below
// 2^-69.1 relative, about 2^-16 ulp), and each one takes the accurate path.
#pragma once

#include <array>
#include <cstdint>

namespace mcn::test {

struct hard_case {
  std::uint64_t x;
  std::uint64_t log_x;
  double log2_distance;
};

// clang-format off
inline constexpr std::array<hard_case, 40> log_hard_cases{{
    {0x3FEFFFFFFFFFFFFE, 0xBCB0000000000001, -53.6},  // near 1: 0x1.ffffffffffffep-1
    {0x3FF0000000000006, 0x3CD7FFFFFFFFFFFC, -47.8},  // near 1: 0x1.0000000000006p+0
    {0x3FEFFFFFFFFFFFF4, 0xBCD8000000000005, -47.8},  // near 1: 0x1.ffffffffffff4p-1
    {0x3FF0000000000014, 0x3CF3FFFFFFFFFFF4, -44.6},  // near 1: 0x1.0000000000014p+0
    {0x3FEFFFFFFFFFFFD8, 0xBCF400000000000D, -44.6},  // near 1: 0x1.fffffffffffd8p-1
    {0x3FF000000000001C, 0x3CFBFFFFFFFFFFE8, -43.2},  // near 1: 0x1.000000000001cp+0
    {0x3FEFFFFFFFFFFFC8, 0xBCFC000000000019, -43.2},  // near 1: 0x1.fffffffffffc8p-1
    {0x3FF0000000000048, 0x3D11FFFFFFFFFFD8, -41.1},  // near 1: 0x1.0000000000048p+0
    {0x3FEFFFFFFFFFFF70, 0xBD12000000000029, -41.1},  // near 1: 0x1.fffffffffff7p-1
    {0x3FF0000000000058, 0x3D15FFFFFFFFFFC4, -40.2},  // near 1: 0x1.0000000000058p+0
    {0x3FEFFFFFFFFFFF50, 0xBD1600000000003D, -40.2},  // near 1: 0x1.fffffffffff5p-1
    {0x3FF0000000000068, 0x3D19FFFFFFFFFFAC, -39.5},  // near 1: 0x1.0000000000068p+0
    {0x3FEFFFFFFFFFFF30, 0xBD1A000000000055, -39.5},  // near 1: 0x1.fffffffffff3p-1
    {0x3FF0000000000078, 0x3D1DFFFFFFFFFF90, -38.9},  // near 1: 0x1.0000000000078p+0
    {0x3FEFFFFFFFFFFF10, 0xBD1E000000000071, -38.9},  // near 1: 0x1.fffffffffff1p-1
    {0x3FF0000000000110, 0x3D30FFFFFFFFFF70, -37.3},  // near 1: 0x1.000000000011p+0
    {0x3FEFFFFFFFFFFDE0, 0xBD31000000000091, -37.3},  // near 1: 0x1.ffffffffffdep-1
    {0x3FF0000000000130, 0x3D32FFFFFFFFFF4C, -36.8},  // near 1: 0x1.000000000013p+0
    {0x3FEFFFFFFFFFFDA0, 0xBD330000000000B5, -36.8},  // near 1: 0x1.ffffffffffdap-1
    {0x3FF0000000000150, 0x3D34FFFFFFFFFF24, -36.4},  // near 1: 0x1.000000000015p+0
    {0x6FD000000000001F, 0x4080979B1DBC2E57, -18.4},  // near a power of two: 0x1.000000000001fp+766
    {0x27FFFFFFFFFFFFE1, 0xC070979B1DBC2E57, -18.4},  // near a power of two: 0x1.fffffffffffe1p-384
    {0x100FFFFFFFFFFFC2, 0xC080979B1DBC2E57, -18.4},  // near a power of two: 0x1.fffffffffffc2p-767
    {0x31E000000000005F, 0xC0637EA8E219ECEA, -17.2},  // near a power of two: 0x1.000000000005fp-225
    {0x31DFFFFFFFFFFFBE, 0xC0637EA8E219ECEB, -17.2},  // near a power of two: 0x1.fffffffffffbep-226
    {0x4E00000000000021, 0x40637EA8E219ECEB, -17.2},  // near a power of two: 0x1.0000000000021p+225
    {0x5C10000000000042, 0x40737EA8E219ECEB, -17.2},  // near a power of two: 0x1.0000000000042p+450
    {0x61C000000000003E, 0x40776FE1CA6B6638, -16.7},  // near a power of two: 0x1.000000000003ep+541
    {0x15C000000000005D, 0xC07D3DFD5326E360, -16.6},  // near a power of two: 0x1.000000000005dp-675
    {0x758000000000001B, 0x4082903791E4EAFD, -16.5},  // near a power of two: 0x1.000000000001bp+857
    {0x0A5FFFFFFFFFFFCA, 0xC082903791E4EAFD, -16.5},  // near a power of two: 0x1.fffffffffffcap-858
    {0x7B30000000000017, 0x408488D4060DA7A3, -15.7},  // near a power of two: 0x1.0000000000017p+948
    {0x224FFFFFFFFFFFE9, 0xC07488D4060DA7A3, -15.7},  // near a power of two: 0x1.fffffffffffe9p-475
    {0x04AFFFFFFFFFFFD2, 0xC08488D4060DA7A3, -15.7},  // near a power of two: 0x1.fffffffffffd2p-949
    {0x677000000000003A, 0x407B611AB2BCDF84, -15.3},  // near a power of two: 0x1.000000000003ap+632
    {0x53B000000000001D, 0x406B611AB2BCDF84, -15.3},  // near a power of two: 0x1.000000000001dp+316
    {0x360FFFFFFFFFFFE3, 0xC05B611AB2BCDF84, -15.3},  // near a power of two: 0x1.fffffffffffe3p-159
    {0x2C2FFFFFFFFFFFC6, 0xC06B611AB2BCDF84, -15.3},  // near a power of two: 0x1.fffffffffffc6p-317
    {0x1B70000000000059, 0xC0794CC46AD56A14, -15.2},  // near a power of two: 0x1.0000000000059p-584
    {0x522FFFFFFFFFFFA7, 0x40694CC46AD56A14, -15.2},  // near a power of two: 0x1.fffffffffffa7p+291
}};
// clang-format on

}  // namespace mcn::test
