// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cwchar>
#include <span>

#include "tools/loaded_library.hpp"

namespace mcn::tools {
namespace {

// Reads the error code first, because later calls may overwrite it. System messages end in a line
// break, which is trimmed so that the result stays on one line; a code without a message gives
// "error 126", for example.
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

// Execute-only pages (PAGE_EXECUTE) are left out, as they count as code but not as readable.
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
  // SearchPathA gives 0 when nothing is found and the needed size when the buffer is too small;
  // both fall back to `path` as given.
  const std::string file = length > 0 && length < sizeof found ? std::string(found, length) : path;
  if (!file_is_sound(file, path)) return;
  // No error dialogs from the loader: a bad file is reported, never shown in a box.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  handle_ = reinterpret_cast<void*>(LoadLibraryA(file.c_str()));
  // The text is taken before the error mode is restored, so that no other call comes between the
  // failure and its code.
  if (handle_ == nullptr) error_ = last_error_text(path);
  SetErrorMode(previous);
  if (handle_ != nullptr) find_segments();
}

loaded_library::loaded_library(std::span<const unsigned char> bytes, const std::string& name) {
  // A temporary file created exclusively (CREATE_NEW, no sharing while it is written),
  // then held open without write sharing while it is loaded, so the loader maps exactly
  // these bytes. It is removed after unloading.
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length > MAX_PATH) {
    error_ = name + ": no folder for a private copy";
    return;
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring path;
  for (unsigned attempt = 0; attempt < 64 && file == INVALID_HANDLE_VALUE; ++attempt) {
    wchar_t unique[64];
    swprintf(unique, 64, L"mcn-module-%08lx-%08llx-%u.dll", GetCurrentProcessId(),
             static_cast<unsigned long long>(GetTickCount64()), attempt);
    path = std::wstring(folder) + unique;
    // CREATE_NEW fails on an existing name, and the next attempt changes the name's last number.
    file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_TEMPORARY, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    error_ = last_error_text(name + ": cannot create a private copy");
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    DWORD wrote = 0;
    // WriteFile counts in a DWORD, so large inputs go in pieces: 0x5000'0000 bytes are written as
    // 0x4000'0000, then 0x1000'0000.
    if (!WriteFile(file, bytes.data() + done,
                   left > 0x4000'0000 ? 0x4000'0000u : static_cast<DWORD>(left), &wrote, nullptr) ||
        wrote == 0)
      break;
    done += wrote;
  }
  CloseHandle(file);
  const int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // Recorded before the write is checked: an early return still leaves a constructed object, whose
  // destructor then deletes the file. The size includes the terminator, which pop_back removes.
  private_copy_.assign(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, private_copy_.data(), size, nullptr, nullptr);
  if (!private_copy_.empty()) private_copy_.pop_back();
  if (done != bytes.size()) {
    error_ = name + ": cannot write a private copy";
    return;
  }
  // Needs the writing handle closed first, since this open does not share write access.
  guard_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  handle_ = reinterpret_cast<void*>(LoadLibraryW(path.c_str()));
  if (handle_ == nullptr) error_ = last_error_text(name);
  SetErrorMode(previous);
  if (handle_ != nullptr) find_segments();
}

bool loaded_library::loads_pe() { return true; }

// A mapped DLL cannot be deleted, and the guard does not share deletion, so both go before
// DeleteFileW.
loaded_library::~loaded_library() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
  if (guard_ != nullptr && guard_ != INVALID_HANDLE_VALUE) CloseHandle(guard_);
  if (!private_copy_.empty()) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, private_copy_.c_str(), -1, nullptr, 0);
    std::wstring path(size > 0 ? static_cast<std::size_t>(size) : 0, L'\0');
    if (size > 0 &&
        MultiByteToWideChar(CP_UTF8, 0, private_copy_.c_str(), -1, path.data(), size) > 0)
      DeleteFileW(path.c_str());
  }
}

// The image as the loader mapped it: one segment per run of pages with one protection,
// from the image base to the end of the image.
void loaded_library::find_segments() {
  // A module handle from LoadLibrary is the image's base address, so the headers can be read from
  // it.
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
    // Touching uncommitted or guard pages faults, so their segment is kept but marked neither
    // readable nor executable.
    const bool usable = info.State == MEM_COMMIT && (info.Protect & PAGE_GUARD) == 0;
    // Clipped to the image: with `end` at base + 0x5000, a region from 0x4000 to 0x6000 is
    // recorded as 0x4000 to 0x5000.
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

// GetProcAddress takes an ordinal in the low 16 bits of its name argument, so `number` must fit in
// them.
void* loaded_library::ordinal(unsigned number) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(number)));
}

}  // namespace mcn::tools
