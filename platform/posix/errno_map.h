// Turning POSIX failures into the Windows error numbers callers expect.
#pragma once
#include <cstdint>
#include <string>

namespace kx::platform::posix {

// The Windows error for an errno. ENOENT maps to kErrFileNotFound; callers that
// know the path refine it with missingError().
std::uint32_t winErrorFromErrno(int error);

// kErrPathNotFound when the folder that should hold `native` is missing (or is
// not a folder), else kErrFileNotFound: the distinction Windows draws.
std::uint32_t missingError(const std::string& native);

// Sets lastError from errno (refining ENOENT/ENOTDIR with `native` when given)
// and returns false, so failure paths read `return failErrno(...)`.
bool failErrno(int error, const std::string* native = nullptr);
bool fail(std::uint32_t winError);

}  // namespace kx::platform::posix
