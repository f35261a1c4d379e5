/*
 * Writes query results to a QTextStream as an aligned text table, TSV, CSV or JSON.
 * KxCreateResultWriter picks the writer. The caller then calls Begin with the columns, Row once
 * per row (raw bytes, or optional strings that are turned into raw bytes), and End with the total
 * row count, or Finish to flush. TKxResultWriterBase checks the width of each row, drops rows past
 * maxRows and gathers the output in a byte buffer, which it hands to the stream every 64 KiB and
 * at End; subclasses only add bytes through the Put helpers. The table's column widths count
 * terminal cells, taken from ICU character properties.
 */
#include "app/result_writer.h"

#include "foundation/exceptions.h"

#include <QCoreApplication>
#include <QIODevice>
#include <algorithm>
#include <string>
#include <unicode/uchar.h>

namespace kx {

// Matches the four names without regard to case, so "CSV" gives Csv; when nothing matches it
// returns false and leaves `format` unchanged.
bool KxParseResultFormat(const QString& text, TKxResultFormat& format) {
    static const std::pair<QLatin1String, TKxResultFormat> kNames[] = {
        {QLatin1String("table"), TKxResultFormat::Table},
        {QLatin1String("tsv"), TKxResultFormat::Tsv},
        {QLatin1String("csv"), TKxResultFormat::Csv},
        {QLatin1String("json"), TKxResultFormat::Json},
    };
    for (const auto& [name, value] : kNames) {
        if (text.compare(name, Qt::CaseInsensitive) == 0) {
            format = value;
            return true;
        }
    }
    return false;
}

namespace {

// The cells one code point takes, as terminals count them (the rules of wcwidth, with the
// character properties taken from ICU, which Qt already loads).
int CodePointWidth(char32_t cp) {
    // C0 and C1 control codes take no cell, so a tab counts as 0 here.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
        return 0;
    if (cp == 0xAD) // the soft hyphen is a format character that terminals still show
        return 1;
    const UChar32 c = static_cast<UChar32>(cp);
    // Combining marks, enclosing marks and format characters draw over or between other
    // characters, so they add no width.
    switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
        return 0;
    default:
        break;
    }
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return 0;
    // Hangul vowels and final consonants join the syllable before them.
    if ((cp >= 0x1160 && cp <= 0x11FF) || (cp >= 0xD7B0 && cp <= 0xD7FF))
        return 0;
    // Wide and fullwidth East Asian characters, such as a CJK ideograph, take two cells; ambiguous
    // and neutral ones count as one.
    const int eastAsian = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    return eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH ? 2 : 1;
}

// Calls `visit(codePoint, index, length)` for each code point of `text`; stops early when
// it answers false. A lone surrogate is passed as it is.
template <class Visit> void ForEachCodePoint(QStringView text, Visit visit) {
    // A high surrogate followed by a low one is joined into one code point of length 2; an
    // unpaired surrogate is visited as its own value, with length 1.
    for (qsizetype i = 0; i < text.size();) {
        char32_t cp = text[i].unicode();
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        // `index` is the QChar offset, which Fit later passes to left() to cut the text.
        if (!visit(cp, i, length))
            return;
        i += length;
    }
}

// Whether `bytes` are well-formed UTF-8: no stray continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes) {
    // Reads one sequence per step, starting from its lead byte: ASCII takes one byte, and C2–DF,
    // E0–EF and F0–F4 start sequences of 2, 3 and 4 bytes. A lead of C0, C1, F5–FF or a
    // continuation byte fails.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        // Only the second byte needs a narrower range: after E0 it must be A0–BF (no overlong
        // form), after ED 80–9F (no surrogate), after F0 90–BF (no overlong form) and after F4
        // 80–8F (nothing above U+10FFFF).
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // `end - p <= more` means fewer than `more` bytes follow the lead, so a sequence cut off
        // at the end fails before any byte past `end` is read; the later bytes only need the
        // 10xxxxxx form.
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += more + 1;
    }
    return true;
}

// A date-time written with the "T" between date and time ("YYYY-MM-DD hh:mm..." only; a date
// or time alone, or any other text, stays as it is).
bool IsSpacedDateTime(std::string_view text) {
    // The size check comes first, so index 13 and the indexes below it are read only when they
    // exist; a 10-character date alone fails that check.
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    return text.size() > 13 && text[4] == '-' && text[7] == '-' && text[10] == ' ' &&
           text[13] == ':' && digit(0) && digit(1) && digit(2) && digit(3) && digit(5) &&
           digit(6) && digit(8) && digit(9) && digit(11) && digit(12);
}

// Throws instead of writing a row whose value count differs from the column count, because every
// writer indexes m_columns by the position of the value.
void CheckRowSize(const TKxResultWriter* writer, size_t values, size_t columns) {
    if (values != columns)
        throw EKxException(QStringLiteral("A row of %1 values for a result of %2 columns")
                               .arg(values)
                               .arg(columns),
                           QStringLiteral("Row"), writer);
}

// The shared part of the writers: the columns, the row limit, the rows written so far and
// the bytes not yet handed on.
class TKxResultWriterBase : public TKxResultWriter {
public:
    // A negative maxRows means no limit.
    TKxResultWriterBase(QTextStream& out, qint64 maxRows) : m_out(out), m_maxRows(maxRows) {}

    // The row count is reset for each result, so one writer can write several results one after
    // another.
    void Begin(const std::vector<TKxResultColumn>& columns) override {
        m_columns = columns;
        m_written = 0;
        BeginResult();
    }

    // The width check runs even for rows past the limit. Those rows are then dropped, so m_written
    // stops at maxRows while the caller's own count, given to End, keeps growing.
    void Row(const std::vector<TKxRawValue>& values) override {
        CheckRowSize(this, values.size(), m_columns.size());
        if (m_maxRows >= 0 && m_written >= m_maxRows)
            return;
        WriteRow(values);
        ++m_written;
        // The buffer is handed on once it reaches 64 KiB after a row, so a large result is never
        // held whole in memory.
        if (m_bytes.size() >= kHandOnBytes)
            HandOn();
    }

    // Binary columns arrive as hex text and are decoded back with fromHex; the other columns
    // become UTF-8, and a missing value stays NULL. The byte arrays live until the raw Row
    // returns, and the string_views point into them.
    void Row(const std::vector<std::optional<QString>>& values) override {
        CheckRowSize(this, values.size(), m_columns.size());
        std::vector<QByteArray> bytes(values.size());
        std::vector<TKxRawValue> raw(values.size());
        for (size_t c = 0; c < values.size(); ++c) {
            if (!values[c])
                continue;
            bytes[c] = m_columns[c].kind == TKxValueKind::Binary
                           ? QByteArray::fromHex(values[c]->toLatin1())
                           : values[c]->toUtf8();
            raw[c] = std::string_view(bytes[c].constData(), static_cast<size_t>(bytes[c].size()));
        }
        Row(raw);
    }

    // Writes the format's closing, then hands on everything buffered and flushes the stream.
    void End(qint64 rows) override {
        EndResult(rows);
        HandOn();
        m_out.flush();
    }

    void Finish() override {
        HandOn();
        m_out.flush();
    }

protected:
    virtual void BeginResult() = 0;
    virtual void WriteRow(const std::vector<TKxRawValue>& values) = 0;
    virtual void EndResult(qint64 rows) = 0;

    void Put(std::string_view bytes) {
        m_bytes.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    void Put(char c) { m_bytes.append(c); }
    void PutText(const QString& text) { m_bytes.append(text.toUtf8()); }
    // Each byte becomes two lowercase hex digits, high nibble first, so 0x0A gives "0a".
    void PutHex(std::string_view bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        for (const char b : bytes) {
            const auto u = static_cast<unsigned char>(b);
            m_bytes.append(kDigits[u >> 4]);
            m_bytes.append(kDigits[u & 0xF]);
        }
    }
    // A text or date-time value as every format writes it: date-times with the "T".
    template <class Escape> void PutValue(TKxValueKind kind, std::string_view text, Escape escape) {
        // Only the space becomes "T"; the date part and the time part each go through `escape`, so
        // "YYYY-MM-DD hh:mm" comes out as "YYYY-MM-DDThh:mm".
        if (kind == TKxValueKind::DateTime && IsSpacedDateTime(text)) {
            escape(text.substr(0, 10));
            Put('T');
            escape(text.substr(11));
            return;
        }
        escape(text);
    }

    QTextStream& m_out;
    const qint64 m_maxRows;
    std::vector<TKxResultColumn> m_columns;
    qint64 m_written = 0;

private:
    static constexpr qsizetype kHandOnBytes = 64 * 1024;

    // The bytes go to the stream's device as they are (a stray byte stays a byte); a stream
    // over a string (no device) takes them as UTF-8.
    void HandOn() {
        if (m_bytes.isEmpty())
            return;
        // The stream is flushed before the device write, so text already put into the stream with
        // << comes out before these bytes.
        if (QIODevice* device = m_out.device()) {
            m_out.flush();
            device->write(m_bytes);
        } else {
            // On this path, bytes that are not UTF-8 become replacement characters.
            m_out << QString::fromUtf8(m_bytes);
        }
        m_bytes.clear();
    }

    QByteArray m_bytes;
};

// ---- table

class TKxTableWriter : public TKxResultWriterBase {
public:
    using TKxResultWriterBase::TKxResultWriterBase;

private:
    static constexpr int kMaxCellWidth = 40;
    // Rows that size the columns when every row is printed.
    static constexpr size_t kSizingRows = 1000;

    using TCells = std::vector<QString>;

    // Cuts `text` to at most `cells` terminal cells (at least 2), ending a cut text with "…".
    static QString Fit(const QString& text, int cells) {
        // cutAt marks the first code point that would push the width past cells - 1, which is the
        // last place where the one-cell "…" still fits. With cells 4 and "abcdef": "d" reaches
        // width 4 > 3, so cutAt is 3; "e" reaches 5 > 4 and stops the walk; the result is "abc…".
        int width = 0;
        qsizetype cutAt = -1; // where the text ends when "…" must still fit after it
        bool tooWide = false;
        ForEachCodePoint(text, [&](char32_t cp, qsizetype index, qsizetype) {
            const int w = CodePointWidth(cp);
            if (width + w > cells - 1 && cutAt < 0)
                cutAt = index;
            width += w;
            tooWide = width > cells;
            return !tooWide;
        });
        if (!tooWide)
            return text;
        return text.left(cutAt) + QStringLiteral("…");
    }

    static QString Cell(const QString& text) {
        QString shown = text;
        // A CRLF pair becomes one blank before the control-character pass, which would otherwise
        // turn it into two blanks.
        shown.replace(QLatin1String("\r\n"), QLatin1String(" ")); // one line break, one blank
        // Tabs, line breaks, the other C0 controls and DEL become blanks, so each cell stays on
        // one line.
        for (QChar& c : shown) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char(' ');
        }
        return Fit(shown, kMaxCellWidth);
    }

    static QString Shown(TKxValueKind kind, std::string_view bytes) {
        if (kind == TKxValueKind::Binary)
            return QString::fromLatin1(
                QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex());
        QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        // Index 10 of the bytes is also index 10 of the QString, because IsSpacedDateTime has
        // checked that the first 14 bytes are ASCII.
        if (kind == TKxValueKind::DateTime && IsSpacedDateTime(bytes))
            text[10] = QLatin1Char('T');
        return text;
    }

    void BeginResult() override {
        m_kept.clear();
        m_streaming = false;
        m_header.clear();
        m_widths.clear();
        // The header cells set the starting widths, so a column is never narrower than its name
        // after cutting.
        for (const TKxResultColumn& column : m_columns) {
            m_header.push_back(Cell(column.name));
            m_widths.push_back(KxDisplayWidth(m_header.back()));
        }
    }

    void WriteRow(const std::vector<TKxRawValue>& values) override {
        TCells cells;
        cells.reserve(values.size());
        for (size_t c = 0; c < values.size(); ++c) {
            // Each row widens its columns before it is kept or printed; a NULL shows as the word
            // NULL.
            cells.push_back(values[c] ? Cell(Shown(m_columns[c].kind, *values[c]))
                                      : QStringLiteral("NULL"));
        }
        for (size_t c = 0; c < cells.size(); ++c)
            m_widths[c] = std::max(m_widths[c], KxDisplayWidth(cells[c]));
        // In streaming mode each row is printed at once, with the widths known so far.
        if (m_streaming) {
            PrintLine(cells);
            return;
        }
        m_kept.push_back(std::move(cells));
        // With a row limit, the limit bounds what is kept; without one, the first rows fix
        // the widths and the rest are printed as they come.
        if (m_maxRows < 0 && m_kept.size() >= kSizingRows) {
            PrintKept();
            m_streaming = true;
        }
    }

    // A result with a row limit, or with fewer than 1000 rows, is printed here as a whole, with
    // widths taken from all of its rows.
    void EndResult(qint64 rows) override {
        if (!m_streaming)
            PrintKept();
        // %n picks the plural form for the total given to End; rows past the limit are then
        // counted, so 1500 rows with a limit of 1000 add "500 row(s) not shown".
        PutText(QCoreApplication::translate("KxQuerolt", "(%n row(s))", nullptr, int(rows)));
        Put('\n');
        if (rows > m_written) {
            PutText(QCoreApplication::translate("KxQuerolt", "%n row(s) not shown", nullptr,
                                                int(rows - m_written)));
            Put('\n');
        }
        Put('\n');
        m_kept.clear();
        // shrink_to_fit gives back the memory that the kept rows used.
        m_kept.shrink_to_fit();
    }

    void PrintKept() {
        PrintLine(m_header);
        QString rule;
        for (size_t c = 0; c < m_widths.size(); ++c) {
            // Columns are joined by "-+-" so the rule lines up with the " | " between cells; both
            // are three characters wide.
            if (c > 0)
                rule += QLatin1String("-+-");
            rule += QString(m_widths[c], QLatin1Char('-'));
        }
        PutText(rule);
        Put('\n');
        for (const TCells& cells : m_kept)
            PrintLine(cells);
        m_kept.clear();
    }

    // Lines end without trailing blanks; the leading ones are kept, they align the line.
    void PrintLine(const TCells& cells) {
        QString line;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                line += QLatin1String(" | ");
            line += cells[c];
            // Padding counts terminal cells and not QChars, so wide characters still line up.
            line += QString(m_widths[c] - KxDisplayWidth(cells[c]), QLatin1Char(' '));
        }
        qsizetype end = line.size();
        while (end > 0 && line[end - 1] == QLatin1Char(' '))
            --end;
        line.truncate(end);
        PutText(line);
        Put('\n');
    }

    TCells m_header;
    std::vector<int> m_widths;
    std::vector<TCells> m_kept;
    bool m_streaming = false;
};

// ---- tsv

class TKxTsvWriter : public TKxResultWriterBase {
public:
    using TKxResultWriterBase::TKxResultWriterBase;

private:
    // Only ASCII bytes are escaped, so the bytes of every other character pass unchanged.
    void Escaped(std::string_view text) {
        // Plain runs are put in one call between escapes, so "a<tab>b" gives "a", "\t" and "b".
        std::size_t plain = 0; // start of the run of bytes written as they are
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const char* escape = c == '\\'   ? "\\\\"
                                 : c == '\t' ? "\\t"
                                 : c == '\n' ? "\\n"
                                 : c == '\r' ? "\\r"
                                             : nullptr;
            if (escape == nullptr)
                continue;
            Put(text.substr(plain, i - plain));
            Put(escape);
            plain = i + 1;
        }
        Put(text.substr(plain));
    }

    void BeginResult() override {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            if (c > 0)
                Put('\t');
            const QByteArray name = m_columns[c].name.toUtf8();
            Escaped(std::string_view(name.constData(), static_cast<size_t>(name.size())));
        }
        Put('\n');
    }

    void WriteRow(const std::vector<TKxRawValue>& values) override {
        for (size_t c = 0; c < values.size(); ++c) {
            if (c > 0)
                Put('\t');
            // NULL is written as \N, which escaped text can never produce, because a backslash in
            // text is always doubled.
            if (!values[c])
                Put("\\N");
            else if (m_columns[c].kind == TKxValueKind::Binary)
                PutHex(*values[c]);
            else
                PutValue(m_columns[c].kind, *values[c],
                         [this](std::string_view part) { Escaped(part); });
        }
        Put('\n');
    }

    void EndResult(qint64) override {}
};

// ---- csv

class TKxCsvWriter : public TKxResultWriterBase {
public:
    using TKxResultWriterBase::TKxResultWriterBase;

private:
    void Field(std::string_view text) {
        // A field is quoted when it is empty or holds a comma, a quote, a CR or an LF; quoting the
        // empty text keeps it apart from NULL, which writes nothing between the commas.
        const bool quoted = text.empty() || text.find_first_of(",\"\r\n") != std::string_view::npos;
        if (!quoted) {
            Put(text);
            return;
        }
        Put('"');
        std::size_t plain = 0;
        // Each quote is put with the bytes before it and then put once more, so a"b becomes
        // "a""b".
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '"')
                continue;
            Put(text.substr(plain, i + 1 - plain));
            Put('"');
            plain = i + 1;
        }
        Put(text.substr(plain));
        Put('"');
    }

    void BeginResult() override {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            if (c > 0)
                Put(',');
            const QByteArray name = m_columns[c].name.toUtf8();
            Field(std::string_view(name.constData(), static_cast<size_t>(name.size())));
        }
        // Records end in CRLF, the usual CSV line ending.
        Put("\r\n");
    }

    void WriteRow(const std::vector<TKxRawValue>& values) override {
        for (size_t c = 0; c < values.size(); ++c) {
            if (c > 0)
                Put(',');
            if (!values[c])
                continue;
            const std::string_view value = *values[c];
            // Hex digits never need quoting, so only an empty binary value is quoted, to tell it
            // apart from NULL.
            if (m_columns[c].kind == TKxValueKind::Binary) {
                if (value.empty())
                    Put("\"\"");
                else
                    PutHex(value);
            } else if (m_columns[c].kind == TKxValueKind::DateTime && IsSpacedDateTime(value)) {
                std::string iso(value);
                iso[10] = 'T';
                Field(iso);
            } else {
                Field(value);
            }
        }
        Put("\r\n");
    }

    void EndResult(qint64) override {}
};

// ---- json

// True when `text` is a number as JSON writes it: -?(0|[1-9]d*)(.d+)?([eE][+-]?d+)?
bool IsJsonNumber(std::string_view text) {
    // Follows the grammar step by step. A leading zero is taken alone, so "012" stops at "1" and
    // fails the final i == n check; "1.", ".5", "+1" and "NaN" fail too.
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < n && text[i] == '-')
        ++i;
    if (i < n && text[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

// `lower` must already be lower case; only the ASCII letters of `text` are folded.
bool EqualsNoCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

class TKxJsonWriter : public TKxResultWriterBase {
public:
    using TKxResultWriterBase::TKxResultWriterBase;

private:
    // `text` is valid UTF-8. The quote, the backslash, control characters and U+2028/U+2029
    // (line breaks to JavaScript) are escaped; every other character is its UTF-8 bytes.
    void String(std::string_view text) {
        Put('"');
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8, and masking the last byte with
            // FE matches both.
            const bool separator = c == 0xE2 && i + 2 < text.size() &&
                                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8;
            if (c >= 0x20 && c != '"' && c != '\\' && !separator)
                continue;
            Put(text.substr(plain, i - plain));
            if (c == '"' || c == '\\') {
                Put('\\');
                Put(static_cast<char>(c));
                plain = i + 1;
            } else if (separator) {
                Put(static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
                plain = i + 3;
                // Together with the loop's ++i, this moves past all three bytes of the separator.
                i += 2;
            } else {
                static constexpr char kDigits[] = "0123456789abcdef";
                Put("\\u00");
                Put(kDigits[c >> 4]);
                Put(kDigits[c & 0xF]);
                plain = i + 1;
            }
        }
        Put(text.substr(plain));
        Put('"');
    }
    void String(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        String(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }

    void BeginResult() override {
        m_keys.clear();
        for (const TKxResultColumn& column : m_columns) {
            QString key = column.name;
            // Repeated column names get _2, _3 and so on, so the keys of each object differ; the
            // columns id, id, id give id, id_2, id_3.
            for (int n = 2; std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end(); ++n)
                key = column.name + QLatin1Char('_') + QString::number(n);
            m_keys.push_back(key);
        }
        Put('[');
    }

    void Value(TKxValueKind kind, std::string_view text) {
        // A Number column whose text is not in JSON's number form, such as "NaN" or "1.", is
        // written as a string instead.
        if (kind == TKxValueKind::Number && IsJsonNumber(text)) {
            Put(text);
            return;
        }
        // Boolean text other than 1, 0, true or false falls through and is written as a string.
        if (kind == TKxValueKind::Boolean) {
            if (text == "1" || EqualsNoCase(text, "true")) {
                Put("true");
                return;
            }
            if (text == "0" || EqualsNoCase(text, "false")) {
                Put("false");
                return;
            }
        }
        if (kind == TKxValueKind::Binary) {
            Put('"');
            PutHex(text);
            Put('"');
            return;
        }
        // JSON is UTF-8: bytes that are not are given as what they are.
        if (!IsValidUtf8(text)) {
            Put("{\"$bytes\":\"");
            PutHex(text);
            Put("\"}");
            return;
        }
        if (kind == TKxValueKind::DateTime && IsSpacedDateTime(text)) {
            std::string iso(text);
            iso[10] = 'T';
            String(std::string_view(iso));
            return;
        }
        String(text);
    }

    void WriteRow(const std::vector<TKxRawValue>& values) override {
        // m_written counts the rows written before this one, so a comma goes before every object
        // except the first.
        if (m_written > 0)
            Put(',');
        Put('{');
        for (size_t c = 0; c < values.size(); ++c) {
            if (c > 0)
                Put(',');
            String(m_keys[c]);
            Put(':');
            if (values[c])
                Value(m_columns[c].kind, *values[c]);
            else
                Put("null");
        }
        Put('}');
    }

    // Closes the array that BeginResult opened.
    void EndResult(qint64) override { Put("]\n"); }

    std::vector<QString> m_keys;
};

} // namespace

std::unique_ptr<TKxResultWriter> KxCreateResultWriter(TKxResultFormat format, QTextStream& out,
                                                      qint64 maxRows) {
    switch (format) {
    case TKxResultFormat::Table:
        return std::make_unique<TKxTableWriter>(out, maxRows);
    case TKxResultFormat::Tsv:
        return std::make_unique<TKxTsvWriter>(out, maxRows);
    case TKxResultFormat::Csv:
        return std::make_unique<TKxCsvWriter>(out, maxRows);
    case TKxResultFormat::Json:
        return std::make_unique<TKxJsonWriter>(out, maxRows);
    }
    // Reached only for a value outside the four formats, such as one cast from a number.
    throw EKxException(QStringLiteral("Unknown result format %1").arg(int(format)),
                       QStringLiteral("KxCreateResultWriter"));
}

// Adds up the cells of each code point, so "a" followed by a CJK ideograph gives 3.
int KxDisplayWidth(const QString& text) {
    int width = 0;
    ForEachCodePoint(text, [&](char32_t cp, qsizetype, qsizetype) {
        width += CodePointWidth(cp);
        return true;
    });
    return width;
}

} // namespace kx
