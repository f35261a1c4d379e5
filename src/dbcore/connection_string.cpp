/*
 * Splits ODBC-style connection strings into Name=Value pairs with one parser, and every other
 * routine here works from its output. Each parsed pair records where its text begins and ends, so
 * keys can be removed by cutting the original text instead of rebuilding the string. Lookups
 * compare names case-insensitively, and the first matching pair wins. On top of this sit password
 * extraction, the string handed to the driver with UID and PWD appended, and the names and
 * identities derived from DSN, file and server keys.
 */
#include "dbcore/connection_string.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace kx {
namespace {

// One Name=Value pair of a connection string and where its text lies.
struct TPair {
    // Trimmed text before the "=".
    QString name;
    // For a braced value: the text between the braces, with each "}}" read as one "}" and blanks
    // inside kept. For a bare value: the text up to the next ";", trimmed.
    QString value;
    qsizetype begin = 0;    // first character of the name
    qsizetype end = 0;      // one past the pair's ";" (or the end of the string)
    bool openBrace = false; // the value's "{" has no closing "}": it runs to the end
};

// Splits a connection string the way the driver manager does: pairs end at ";"; a value
// that starts with "{" runs to the "}" that is not doubled, and may hold ";" in between.
std::vector<TPair> Pairs(const QString& text) {
    std::vector<TPair> pairs;
    qsizetype position = 0;
    const qsizetype length = text.size();
    while (position < length) {
        const qsizetype equals = text.indexOf(QLatin1Char('='), position);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), position);
        if (equals < 0)
            break;
        if (semicolon >= 0 && semicolon < equals) {
            // A piece without "=" ("garbage;") names nothing; skip it.
            position = semicolon + 1;
            continue;
        }
        TPair pair;
        // Starts right after the previous pair's ";", so any blanks before the name are part of
        // the span that removal cuts out.
        pair.begin = position;
        pair.name = text.mid(position, equals - position).trimmed();
        qsizetype valueStart = equals + 1;
        // Only spaces are skipped here, so "Key= {x}" still counts as braced.
        while (valueStart < length && text[valueStart] == QLatin1Char(' '))
            ++valueStart;
        qsizetype next = 0;
        // Example: "PWD={a}}b;c};X=1" gives the value "a}b;c". The doubled "}" adds one "}", the
        // ";" is kept as text, and the lone "}" ends the value.
        if (valueStart < length && text[valueStart] == QLatin1Char('{')) {
            qsizetype at = valueStart + 1;
            while (at < length) {
                if (text[at] == QLatin1Char('}')) {
                    if (at + 1 < length && text[at + 1] == QLatin1Char('}')) {
                        pair.value += QLatin1Char('}');
                        at += 2;
                        continue;
                    }
                    break;
                }
                pair.value += text[at];
                ++at;
            }
            // Set when the end of the string is reached without a lone "}". The value then holds
            // everything after the "{".
            pair.openBrace = at >= length;
            // Any text between the closing "}" and the next ";" is not part of the value.
            next = text.indexOf(QLatin1Char(';'), at);
        } else {
            next = text.indexOf(QLatin1Char(';'), valueStart);
            pair.value = text.mid(valueStart, (next < 0 ? length : next) - valueStart).trimmed();
        }
        // The span includes the ";", so removing a pair also removes its separator.
        pair.end = next < 0 ? length : next + 1;
        position = pair.end;
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

bool Named(const TPair& pair, const QString& key) {
    return pair.name.compare(key, Qt::CaseInsensitive) == 0;
}

} // namespace

// Returns the first pair with this name. The result is empty both when the key is missing and when
// its value is empty; use KxConnectionStringHasKey to tell these apart.
QString KxConnectionStringValue(const QString& connectionString, const QString& key) {
    for (const TPair& pair : Pairs(connectionString)) {
        if (Named(pair, key))
            return pair.value;
    }
    return {};
}

// Duplicate names are kept, in the order they appear.
std::vector<std::pair<QString, QString>> KxConnectionStringPairs(const QString& connectionString) {
    std::vector<std::pair<QString, QString>> result;
    for (TPair& pair : Pairs(connectionString))
        result.emplace_back(std::move(pair.name), std::move(pair.value));
    return result;
}

bool KxConnectionStringHasKey(const QString& connectionString, const QString& key) {
    for (const TPair& pair : Pairs(connectionString)) {
        if (Named(pair, key))
            return true;
    }
    return false;
}

// Example: "a}b" becomes "{a}}b}", which the parser reads back as "a}b". A "{" inside needs no
// escape, because only a lone "}" ends the value.
QString KxQuoteConnectionStringValue(const QString& value) {
    QString doubled = value;
    doubled.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + doubled + QLatin1Char('}');
}

// Example: "bob" stays bare. " bob" becomes "{ bob}", because a bare value is trimmed on reading
// and would lose its blank.
QString KxConnectionStringValueText(const QString& value) {
    const bool bare = !value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('{')) &&
                      value.trimmed() == value;
    return bare ? value : KxQuoteConnectionStringValue(value);
}

// Copies the text between removed spans. Example: removing PWD from "DSN=x;PWD=y;UID=z" (spans
// 0–6, 6–12, 12–17) gives "DSN=x;" plus "UID=z".
QString KxRemoveConnectionStringKeys(const QString& connectionString, const QStringList& keys) {
    QString result;
    qsizetype copied = 0;
    for (const TPair& pair : Pairs(connectionString)) {
        if (!keys.contains(pair.name, Qt::CaseInsensitive))
            continue;
        result += connectionString.mid(copied, pair.begin - copied);
        copied = pair.end;
    }
    result += connectionString.mid(copied);
    return result;
}

QString KxTakeConnectionStringPassword(QString& connectionString) {
    const QStringList keys{QStringLiteral("PWD"), QStringLiteral("Password")};
    QString password;
    for (const auto& [name, value] : KxConnectionStringPairs(connectionString)) {
        if (keys.contains(name, Qt::CaseInsensitive) && !value.isEmpty()) {
            password = value;
            break;
        }
    }
    // Removal runs only when a non-empty password was found. It then drops every PWD and Password
    // pair, including empty ones.
    if (!password.isEmpty())
        connectionString = KxRemoveConnectionStringKeys(connectionString, keys);
    return password;
}

QString KxDriverConnectionString(const QString& connectionString, const QString& username,
                                 const QString& password) {
    QString result = connectionString;
    const std::vector<TPair> pairs = Pairs(connectionString);
    bool closed = false;
    // A key is skipped when its value is empty or the original string already names that key. Only
    // the names UID and PWD are checked.
    const auto add = [&](const char* key, const QString& value, const QString& text) {
        if (value.isEmpty() || KxConnectionStringHasKey(connectionString, QLatin1String(key)))
            return;
        // A last value whose "{" is never closed would swallow what follows, and with it the
        // password, into its own text (and into the driver's error messages). Closing it
        // leaves its value as it was: such a value runs to the end of the string anyway.
        if (!closed && !pairs.empty() && pairs.back().openBrace)
            result += QLatin1Char('}');
        // Set even when no brace was appended, so the "}" is added at most once, before the first
        // added key.
        closed = true;
        // Example: "DSN=x" with user "bob" and password "p}w" gives "DSN=x;UID=bob;PWD={p}}w};".
        if (!result.isEmpty() && !result.trimmed().endsWith(QLatin1Char(';')))
            result += QLatin1Char(';');
        result += QLatin1String(key) + QLatin1Char('=') + text + QLatin1Char(';');
    };
    add("UID", username, KxConnectionStringValueText(username));
    add("PWD", password, KxQuoteConnectionStringValue(password));
    return result;
}

// DSN and FILEDSN values are returned as written. DBQ and Database values are cut down to their
// file name. A key with an empty value falls through to the next key.
QString ExtractDataSourceName(const QString& connectionString) {
    for (const char* key : {"DSN", "FILEDSN"}) {
        const QString value = KxConnectionStringValue(connectionString, QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    for (const char* key : {"DBQ", "Database"}) {
        const QString value = KxConnectionStringValue(connectionString, QString::fromLatin1(key));
        if (!value.isEmpty())
            return QFileInfo(value).fileName();
    }
    return {};
}

QString KxConnectionIdentity(const QString& connectionString) {
    for (const char* key : {"DSN", "FILEDSN"}) {
        const QString value = KxConnectionStringValue(connectionString, QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    // Database is tried before DBQ here, the reverse of ExtractDataSourceName.
    QString database = KxConnectionStringValue(connectionString, QStringLiteral("Database"));
    if (database.isEmpty())
        database = KxConnectionStringValue(connectionString, QStringLiteral("DBQ"));
    if (database.isEmpty())
        return {};
    const QString server = KxConnectionStringValue(connectionString, QStringLiteral("Server"));
    const QString port = KxConnectionStringValue(connectionString, QStringLiteral("Port"));
    // Examples: "Server=h;Port=5432;Database=s" gives "h:5432/s". A Server without a Port gives
    // "h/s". A Port alone gives ":5432/s".
    if (server.isEmpty() && port.isEmpty()) {
        // A file: "/a/./x.db" and "/a/x.db" are the same one.
        return QDir::cleanPath(database);
    }
    QString identity = server;
    if (!port.isEmpty())
        identity += QLatin1Char(':') + port;
    return identity + QLatin1Char('/') + database;
}

// Example: "System DSN: \"Sales\" [SQL Server]" keeps " \"Sales\" [SQL Server]" after the colon,
// cuts it at "[", and trims it to "Sales".
QString KxDataSourceNameOfItem(const QString& item) {
    const qsizetype colon = item.indexOf(QLatin1Char(':'));
    QString name = colon < 0 ? item : item.mid(colon + 1);
    const qsizetype bracket = name.indexOf(QLatin1Char('['));
    if (bracket >= 0)
        name.truncate(bracket);
    // Only quotes at either end are stripped. Quotes inside the name stay.
    const auto trimmed = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
               c == QLatin1Char('\n') || c == QLatin1Char('"');
    };
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && trimmed(name[first]))
        ++first;
    while (last > first && trimmed(name[last - 1]))
        --last;
    return name.mid(first, last - first);
}

} // namespace kx
