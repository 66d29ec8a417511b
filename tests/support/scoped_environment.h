// One environment variable set (or unset) for the life of the object, and put
// back as it was when it ends. On Windows through the system's own variables
// (SetEnvironmentVariableW), which the library reads.
#ifndef VESKFS_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H
#define VESKFS_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H

#include <optional>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#else
#include <cstdlib>
#endif

namespace veskfs::test {

class ScopedEnvironment {
 public:
  // value nullopt unsets the variable. ASCII names; UTF-8 values.
  ScopedEnvironment(const char* name, std::optional<std::string> value)
      : name_(name), old_(Get(name)) {
    Set(name_, value);
  }
  ~ScopedEnvironment() { Set(name_, old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
#ifdef _WIN32
  static std::wstring Wide(const std::string& text) {
    return std::filesystem::u8path(text).wstring();
  }
  static std::optional<std::string> Get(const std::string& name) {
    const std::wstring key = Wide(name);
    const DWORD units = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (units == 0) return std::nullopt;
    std::wstring value(units, L'\0');
    value.resize(::GetEnvironmentVariableW(key.c_str(), &value[0], units));
    return std::filesystem::path(value).u8string();
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    ::SetEnvironmentVariableW(Wide(name).c_str(), value ? Wide(*value).c_str() : nullptr);
  }
#else
  static std::optional<std::string> Get(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
#endif

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H
