#pragma once
// Date and time packed into two 16-bit words as documents and style libraries stamp themselves
// (the packing itself is GetPackDate/GetPackTime of the file services), and the date shown in the
// user's short-date pattern.
#include <cstdint>
#include <string>

#include "outside/ornil1/Stream.h"

namespace ornil2 {

struct SYSTEMTIME_ {
    unsigned short wYear = 0, wMonth = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0;
};

class DateTime {
public:
    DateTime() = default;
    DateTime(std::uint16_t date, std::uint16_t time) : date_(date), time_(time) {}
    friend bool operator==(const DateTime&, const DateTime&) = default;

    std::uint16_t Date() const { return date_; }
    std::uint16_t Time() const { return time_; }
    // The time first, then the date, from the documents' clock.
    void InitCurrent();
    void GetSysTime(SYSTEMTIME_& out) const;
    // The date in the short-date pattern, then " hh:mm:ss" (the seconds field as stored).
    void PutDateTimeAsString(std::u16string& out) const;

    friend outside::ornil1::writer& operator<<(outside::ornil1::writer& out, const DateTime& d) {
        return out << d.date_ << d.time_;
    }
    friend outside::ornil1::reader& operator>>(outside::ornil1::reader& in, DateTime& d) {
        return in >> d.date_ >> d.time_;
    }

private:
    std::uint16_t date_ = 0;
    std::uint16_t time_ = 0;
};

// The clock documents stamp themselves with: the local time, unless a fixed one is set (for
// reproducible files); a null function brings the local time back.
using DocumentClock = DateTime (*)();
void SetDocumentClock(DocumentClock clock);
DateTime CurrentPackedDateTime();

// The short-date pattern of the library ("dd.MM.yy" until set; at most 255 characters kept).
std::u16string GetShortDatePattern();
void SetShortDatePattern(const std::u16string& pattern);

// Appends the date in the short-date pattern: runs of d/D give the day, of M/m the month (a run of
// one letter drops the leading zero), runs of y/Y below three letters the year modulo 100, longer
// ones the four-digit year; any other character is copied.
void ConvertDataToWindowsFormat(unsigned year, unsigned month, unsigned day, std::u16string& out);
// Today in the system locale's own short format; false when it cannot be formatted.
bool GetLocaleDateFormat(std::u16string& out);

} // namespace ornil2
