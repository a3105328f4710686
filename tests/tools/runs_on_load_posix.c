// SPDX-License-Identifier: MIT
/* A library whose loading runs its code: a constructor writes the file named below into
 * the current folder. Its mcn_main never returns and its vxvercn1 writes 64 KiB, so a tool
 * that loads or calls it shows at once. mcn info must decode it without running any of it. */
#include <fcntl.h>
#include <stdint.h>
#include <unistd.h>

#define RAN_ON_LOAD_FILE "mcn_test_ran_on_load.txt"

__attribute__((constructor)) static void write_on_load(void) {
  const int fd = open(RAN_ON_LOAD_FILE, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    (void)!write(fd, "ran\n", 4);
    close(fd);
  }
}

const void* mcn_main(void* context, uint64_t unused) {
  (void)context;
  (void)unused;
  for (;;) {
  }
}

uint64_t vxvercn1(void* buffer) {
  unsigned char* to = (unsigned char*)buffer;
  for (unsigned i = 0; i < 65536; ++i) to[i] = 0xA5;
  return 0;
}
