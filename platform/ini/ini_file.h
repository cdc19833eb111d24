#pragma once
// Settings files read and written key by key through the private-profile rules: every read
// opens and parses the file, every write rewrites it; nothing is cached. Section and key names
// match ignoring letter case.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A write that failed: "Не удалось сохранить настройки в файл «<file>»: <reason>."
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings file larger than this is no settings file of ours: it is passed over, so that it
// neither stalls every read (each reads the whole file) nor is replaced by a write. A read gives
// the default; a write fails with EFBIG and leaves the file as it is.
inline constexpr std::uintmax_t MaxProfileFileBytes = std::uintmax_t(1) << 20;
// The size of fileName when it is a file past MaxProfileFileBytes; nothing otherwise.
std::optional<std::uintmax_t> OversizedProfileFile(const std::string& fileName);

// The integer reading rule: leading blanks, one sign, "$", "x", "X", "0x", "0X" for hexadecimal,
// the whole rest must be digits and fit in 32 bits; anything else is no number.
std::optional<int32_t> ParseProfileInteger(std::string_view text);

// Windows-style private-profile calls. The read copies at most size - 1 characters; a write
// that fails returns false with the reason in errno (0 when there is no system reason).
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, std::size_t size,
                                    const std::string& fileName);
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName);

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

    int32_t ReadInteger(const std::string& section, const std::string& key,
                        int32_t defaultValue) const;
    // Through the integer rule; any non-zero value is true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue, std::size_t limit = 2047) const;

    // Raise EIniFileException when the file cannot be written.
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string fileName_;
};
