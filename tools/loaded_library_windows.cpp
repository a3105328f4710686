#include <windows.h>

#include <span>

#include "tools/loaded_library.hpp"
#include "tools/module_file.hpp"

namespace mcn::tools {
namespace {

// Larger than any module of ours by far; a bigger file is not read into memory.
constexpr std::size_t MODULE_FILE_LIMIT = std::size_t{256} << 20;

std::string last_error_text(const std::string& path) {
  const DWORD code = GetLastError();
  char buffer[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, buffer, sizeof buffer, nullptr);
  std::string text = n != 0 ? std::string(buffer, n) : "error " + std::to_string(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return path + ": " + text;
}

constexpr DWORD READABLE = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD EXECUTABLE =
    PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

}  // namespace

loaded_library::loaded_library(const std::string& path) {
  // The file the loader would pick (the program's folder first for a bare name) is the one
  // checked and then loaded.
  char found[MAX_PATH + 1] = {};
  const DWORD length = SearchPathA(nullptr, path.c_str(), nullptr, sizeof found, found, nullptr);
  const std::string file = length > 0 && length < sizeof found ? std::string(found, length) : path;
  std::string bytes;
  if (!read_file(file, MODULE_FILE_LIMIT, bytes, error_)) return;
  const std::string bad = check_pe_library(
      std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  if (!bad.empty()) {
    error_ = path + ": " + bad;
    return;
  }
  // No error dialogs from the loader: a bad file is reported, never shown in a box.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  handle_ = reinterpret_cast<void*>(LoadLibraryA(file.c_str()));
  if (handle_ == nullptr) error_ = last_error_text(path);
  SetErrorMode(previous);
  if (handle_ != nullptr) find_segments();
}

loaded_library::~loaded_library() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

// The image as the loader mapped it: one segment per run of pages with one protection,
// from the image base to the end of the image.
void loaded_library::find_segments() {
  base_ = reinterpret_cast<std::uintptr_t>(handle_);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(handle_);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(
      reinterpret_cast<const unsigned char*>(handle_) + dos->e_lfanew);
  const std::uintptr_t end = base_ + nt->OptionalHeader.SizeOfImage;
  std::uintptr_t at = base_;
  while (at < end) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) break;
    const std::uintptr_t region_end =
        reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    const bool usable = info.State == MEM_COMMIT && (info.Protect & PAGE_GUARD) == 0;
    segments_.push_back({at, region_end < end ? region_end : end,
                         usable && (info.Protect & READABLE) != 0,
                         usable && (info.Protect & EXECUTABLE) != 0});
    if (region_end <= at) break;
    at = region_end;
  }
}

void* loaded_library::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void* loaded_library::ordinal(unsigned number) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(number)));
}

}  // namespace mcn::tools
