// SPDX-License-Identifier: MIT
#include "tests/matherror/recording_hooks.hpp"

#include "module/exports.hpp"

namespace mcn::test {

// Hooks for the three precisions funnel into record_call, which logs each record in the shared
// hooks object and can overwrite its retval.
hook_log hooks;
tools::host_memory host{};

namespace {

template <class Record>
int record_call(Record* record, precision p) {
  // Logged before any replacement is written, so the entry keeps the retval the dispatcher
  // supplied.
  hooks.calls.push_back({p, record->type, record->name, read_raw(&record->arg1, p),
                         read_raw(&record->arg2, p), read_raw(&record->retval, p)});
  if (hooks.replacement) write_raw(&record->retval, p, *hooks.replacement);
  return 0x5A;  // any value: the dispatcher ignores it
}

int host_callout_entry(matherror::record_double* record) {
  return record_call(record, precision::f64);
}

}  // namespace

void install_host() {
  host.link(reinterpret_cast<void*>(&host_callout_entry));
  // host outlives each test, so flag bytes set by an earlier one are cleared here.
  host.flags.fill(0);
  mcn_main(&host.context, 0);
}

}  // namespace mcn::test

// C linkage keeps the name unmangled, so this definition can stand in for the library's default.
extern "C" int matherrf(mcn::matherror::record_float* record) {
  return mcn::test::record_call(record, mcn::test::precision::f32);
}

extern "C" int matherrl(mcn::matherror::record_long_double* record) {
  return mcn::test::record_call(record, mcn::test::precision::f80);
}
