// SPDX-License-Identifier: MIT
/* A DLL whose loading runs its code: DllMain writes the file named below into the current
 * folder on process attach. Its mcn_main never returns and its vxvercn1 writes 64 KiB, so
 * a tool that loads or calls it shows at once. mcn info must decode it without running any
 * of it. */
#include <stdint.h>
#include <windows.h>

#define RAN_ON_LOAD_FILE "mcn_test_ran_on_load.txt"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    HANDLE file = CreateFileA(RAN_ON_LOAD_FILE, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD wrote = 0;
      WriteFile(file, "ran\n", 4, &wrote, NULL);
      CloseHandle(file);
    }
  }
  return TRUE;
}

__declspec(dllexport) const void* mcn_main(void* context, uint64_t unused) {
  (void)context;
  (void)unused;
  for (;;) {
  }
}

__declspec(dllexport) uint64_t vxvercn1(void* buffer) {
  unsigned char* to = (unsigned char*)buffer;
  for (unsigned i = 0; i < 65536; ++i) to[i] = 0xA5;
  return 0;
}
