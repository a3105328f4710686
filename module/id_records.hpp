// SPDX-License-Identifier: MIT
// The module's identification records, laid out as qodx4471.h gives them to hosts.
//
// The records are constant data, complete at build time; the loader's relocation of their
// addresses is all that happens at load.
#pragma once

#include <cstddef>

#include "qodx4471.h"

namespace mcn::module::layout {

// The version record follows the image information block directly; one aggregate
// holding both makes that placement a property of the type.
struct identification {
  ::image_information block;
  ::version_record version;
};
static_assert(offsetof(identification, version) == sizeof(::image_information));

}  // namespace mcn::module::layout

namespace mcn::module {

// The module's own records, fixed at build time and never written.
extern const layout::identification identification;
extern const ::module_record module_record;
const char* module_version() noexcept;

}  // namespace mcn::module
