// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "tools/loaded_library.hpp"

namespace mcn::tools {
namespace {

constexpr int MAX_NAME_TRIES = 64;  // descriptor numbers tried for a private copy's name

}  // namespace

loaded_library::loaded_library(const std::string& path) {
  // A bare name would make dlopen search the library path; the tools always mean a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  if (!file_is_sound(file, path)) return;
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = why != nullptr ? why : "cannot load " + path;
    return;
  }
  find_segments();
}

loaded_library::loaded_library(std::span<const unsigned char> bytes, const std::string& name) {
  // A sealed memory file: once written it can neither change nor grow, and dlopen maps
  // exactly these bytes, whatever happens to the file `name` meanwhile.
  int fd = ::memfd_create("mcn-module", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    error_ = name + ": cannot create a private copy: " + std::strerror(errno);
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done != bytes.size() ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    error_ = name + ": cannot write a private copy: " + std::strerror(errno);
    ::close(fd);
    return;
  }
  // dlopen knows a library by its name first: where an earlier copy is still loaded under
  // this descriptor's name, the copy moves to another descriptor number.
  std::string file = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0; tries < MAX_NAME_TRIES; ++tries) {
    void* loaded = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (loaded == nullptr) break;
    ::dlclose(loaded);
    const int next = ::fcntl(fd, F_DUPFD_CLOEXEC, fd + 1);
    ::close(fd);
    fd = next;
    if (fd < 0) {
      error_ = name + ": cannot name a private copy";
      return;
    }
    file = "/proc/self/fd/" + std::to_string(fd);
  }
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(fd);  // the mapping keeps the copy alive
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = name + ": " + (why != nullptr ? why : "cannot load");
    return;
  }
  find_segments();
}

bool loaded_library::loads_pe() { return false; }

loaded_library::~loaded_library() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void loaded_library::find_segments() {
  link_map* map = nullptr;
  if (::dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return;
  base_ = static_cast<std::uintptr_t>(map->l_addr);
  struct search {
    const link_map* map;
    std::vector<segment>* out;
  } s{map, &segments_};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) -> int {
        auto* found = static_cast<search*>(data);
        if (info->dlpi_addr != found->map->l_addr || info->dlpi_name == nullptr ||
            std::strcmp(info->dlpi_name, found->map->l_name) != 0)
          return 0;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
          found->out->push_back(
              {start, start + ph.p_memsz, (ph.p_flags & PF_R) != 0, (ph.p_flags & PF_X) != 0});
        }
        return 1;
      },
      &s);
}

void* loaded_library::symbol(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

void* loaded_library::ordinal(unsigned /*number*/) const { return nullptr; }

}  // namespace mcn::tools
