/*
 * Turns packed 16-bit date and time words into readable text and supplies the current moment in
 * that form. CurrentPackedDateTime is the one source of the present time, and InitCurrent copies
 * what it returns. PutDateTimeAsString unpacks the words with GetSysTime, then lets
 * ConvertDataToWindowsFormat render the date part. The clock override and the short-date pattern
 * are process-wide state, so setting either affects later calls everywhere.
 */
#include "ornil2/docfiles/PackedDate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cstdio>
#include <mutex>

#include "ornil2/base/FileServices.h"

namespace ornil2 {

namespace {

DocumentClock documentClock = nullptr;
std::u16string shortDatePattern = u"dd.MM.yy";

void appendNumber(std::u16string& out, const char* format, unsigned value) {
    // The longest text here is a separator plus ten digits, so 16 characters hold it with its
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    for (const char* p = text; *p; ++p) out += char16_t(*p);
}

} // namespace

void SetDocumentClock(DocumentClock clock) { documentClock = clock; }

DateTime CurrentPackedDateTime() {
    if (documentClock) return documentClock();
    // The time goes into a variable because the evaluation order of constructor arguments is not
    // fixed; this way it is read before the date.
    const std::uint16_t time = GetPackTime();
    return DateTime(GetPackDate(), time);
}

void DateTime::InitCurrent() {
    const DateTime now = CurrentPackedDateTime();
    time_ = now.time_;
    date_ = now.date_;
}

void DateTime::GetSysTime(SYSTEMTIME_& out) const {
    // The year sits in the top seven bits, the month in the next four, the day in the low five:
    // 22639 gives 22639 / 512 = 44, so 2024, then month 3 and day 15.
    out.wYear = (unsigned short)(date_ / 512 + 1980);
    out.wMonth = (date_ >> 5) & 15;
    out.wDay = date_ & 31;
    out.wHour = time_ >> 11;
    out.wMinute = (time_ >> 5) & 63;
    out.wSecond = time_ & 31;
}

void DateTime::PutDateTimeAsString(std::u16string& out) const {
    out.clear();
    SYSTEMTIME_ t;
    GetSysTime(t);
    ConvertDataToWindowsFormat(t.wYear, t.wMonth, t.wDay, out);
    appendNumber(out, " %02u", t.wHour);
    appendNumber(out, ":%02u", t.wMinute);
    appendNumber(out, ":%02u", t.wSecond);
}

std::u16string GetShortDatePattern() { return shortDatePattern; }

void SetShortDatePattern(const std::u16string& pattern) { shortDatePattern = pattern.substr(0, 255); }

void ConvertDataToWindowsFormat(unsigned year, unsigned month, unsigned day, std::u16string& out) {
    const std::u16string& p = shortDatePattern;
    for (std::size_t i = 0; i < p.size();) {
        const char16_t c = p[i];
        std::size_t run = 1;
        // Reads p[i + run] without a bounds check, so the loop has to test the length first.
        auto sameKind = [&](char16_t a, char16_t b) { return p[i + run] == a || p[i + run] == b; };
        if (c == u'd' || c == u'D' || c == u'M' || c == u'm' || c == u'y' || c == u'Y') {
            const char16_t a = (c == u'd' || c == u'D') ? u'd' : (c == u'M' || c == u'm') ? u'M' : u'y';
            const char16_t b = a == u'd' ? u'D' : a == u'M' ? u'm' : u'Y';
            while (i + run < p.size() && sameKind(a, b)) ++run;
            if (a == u'y') {
                if (run < 3) appendNumber(out, "%02u", year % 100);
                else appendNumber(out, "%04u", year);
            } else {
                const unsigned value = a == u'd' ? day : month;
                // With day 5, "d" gives 5 and "dd" gives 05; longer runs also print two digits,
                // never a day or month name.
                if (run == 1 && value < 10) appendNumber(out, "%u", value);
                else appendNumber(out, "%02u", value);
            }
            i += run;
        } else {
            out += c;
            ++i;
        }
    }
}

bool GetLocaleDateFormat(std::u16string& out) {
    const QString text = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    if (text.isEmpty()) return false;
    out = text.left(128).toStdU16String();
    return true;
}

} // namespace ornil2
