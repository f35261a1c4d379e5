/*
 * Exercises TKxValueBuffer, the per-field byte store that fetches its raw bytes lazily, converts
 * them to and from KxVariant, caches a display text and tracks modified, fetched and null state,
 * together with the text-to-value helpers in field_value_text. FilledBuffer plays the driver: its
 * InternalFetchData override copies preset bytes in on the first read after creation or
 * invalidation, and DataSizeChanged records each reported length. LocaleScope and ErrorOf keep
 * locale changes and exception messages local to one check. The tests cover state changes, integer
 * widths and range checks, text, binary and GUID storage, fixed sizes, copying between buffers,
 * and display and parsing that depend on the locale.
 */
#include "dbcore/blob_format.h"
#include "dbcore/field_value_text.h"
#include "dbcore/value_buffer.h"
#include "foundation/exceptions.h"

#include <QLocale>
#include <QTime>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace kx;
using TBytes = std::vector<unsigned char>;

// A buffer filled the way a driver fills its column: raw bytes on the first read after a
// Clear. Records the lengths reported after text and binary writes.
class FilledBuffer : public TKxValueBuffer {
public:
    // Created with no owner and the given kind. bytes is what each fetch delivers, and null is the
    // null flag each fetch reports.
    FilledBuffer(TKxFieldDataType type, TBytes bytes = {}, bool null = false)
        : TKxValueBuffer(nullptr, type), m_bytes(std::move(bytes)), m_rowIsNull(null) {}

    // Counts InternalFetchData calls, so tests can see when the base class fetches.
    int fetches = 0;
    // Lengths passed to DataSizeChanged, in call order. The tests expect character counts for text
    // and byte counts for binary.
    std::vector<std::uint64_t> sizeChanges;

    // Copies GetDataSize bytes from GetData so tests can compare the storage byte for byte.
    TBytes Stored() const {
        const auto* data = static_cast<const unsigned char*>(GetData());
        return TBytes(data, data + GetDataSize());
    }

protected:
    // SetInternalSize sizes the block before memcpy, so Memory() has room for the preset bytes.
    // With no preset bytes, the block the kind already owns is left as it is. The fetched flag is
    // set last; the tests rely on it to keep fetches at 1 until the buffer is invalidated.
    void InternalFetchData(bool) override {
        ++fetches;
        if (!m_bytes.empty()) {
            SetInternalSize(m_bytes.size());
            std::memcpy(Memory().Data(), m_bytes.data(), m_bytes.size());
        }
        SetNullFlag(m_rowIsNull);
        SetFetched(true);
    }
    void DataSizeChanged(std::uint64_t length) override { sizeChanges.push_back(length); }

private:
    TBytes m_bytes;
    // Reported as the null flag on every fetch, whatever the bytes are.
    bool m_rowIsNull;
};

// Sets the default QLocale for a scope and restores, when the scope ends, the locale that was in
// force at construction. Nested scopes restore in reverse order.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    // Default-constructed before the constructor body calls setDefault, so it captures the
    // previous default.
    QLocale m_previous;
};

// Runs the action and returns the EKxException message, or "<no error>" if it returns normally.
// Other exception types pass through.
QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EKxException& e) {
        return e.GetMessage();
    }
    return QStringLiteral("<no error>");
}

// ---- State

TEST(ValueBufferTest, ANewBufferIsNullUnfetchedAndShowsNothing) {
    const auto buffer = KxMake<TKxValueBuffer>(nullptr, fdtInt32);
    EXPECT_TRUE(buffer->GetValue().IsNull());
    EXPECT_EQ(buffer->GetDisplayText(), QString());
    // AskBoolean answers with three states: baTrue or baFalse for known query ids and baUnknown
    // for an unknown id such as 99. AskInteger gives kxUnsupportedValue for an id it does not
    // handle.
    EXPECT_EQ(buffer->AskBoolean(qid::IsNull), baTrue);
    EXPECT_EQ(buffer->AskBoolean(qid::DataFetched), baFalse);
    EXPECT_EQ(buffer->AskBoolean(qid::Modified), baFalse);
    EXPECT_EQ(buffer->AskBoolean(qid::DisplayTextCached), baTrue); // computed just now
    EXPECT_EQ(buffer->AskBoolean(99), baUnknown);
    EXPECT_EQ(buffer->AskInteger(0), kxUnsupportedValue);
    EXPECT_EQ(buffer->GetDataSize(), 4u); // fixed kinds own their block from the start
    EXPECT_EQ(KxMake<TKxValueBuffer>(nullptr, fdtMemo)->GetDataSize(), 0u);
}

TEST(ValueBufferTest, FetchingIsLazyAndClearingStartsOver) {
    // The bytes 0x34 0x12, read little-endian, give 0x1234, shown as 4660. Nothing is fetched
    // before the first read.
    const auto buffer = KxMake<FilledBuffer>(fdtInt16, TBytes{0x34, 0x12});
    EXPECT_EQ(buffer->fetches, 0);
    EXPECT_EQ(buffer->GetValue(), KxVariant(std::int16_t{0x1234}));
    EXPECT_EQ(buffer->GetDisplayText(), QStringLiteral("4660"));
    EXPECT_EQ(buffer->fetches, 1);

    // Writing marks the buffer modified and refreshes the cached display text.
    buffer->SetValue(KxVariant(std::int16_t{7}));
    EXPECT_TRUE(buffer->GetModified());
    EXPECT_EQ(buffer->GetDisplayText(), QStringLiteral("7")); // the cache followed the value

    // opInvalidate clears the modified and fetched state and discards the written value, so the
    // next read fetches the driver's bytes again.
    EXPECT_TRUE(buffer->ExecuteOperation(opInvalidate, nullptr));
    EXPECT_FALSE(buffer->GetModified());
    EXPECT_EQ(buffer->AskBoolean(qid::DataFetched), baFalse);
    EXPECT_EQ(buffer->GetValue(), KxVariant(std::int16_t{0x1234}));
    EXPECT_EQ(buffer->fetches, 2);
    // opFetchData is reported as not carried out on this buffer.
    EXPECT_FALSE(buffer->ExecuteOperation(opFetchData, nullptr));
}

TEST(ValueBufferTest, WritingNullKeepsTheBufferFetchedAndModified) {
    const auto buffer = KxMake<FilledBuffer>(fdtDouble, TBytes(8, 0));
    // A SetValue before any read marks the buffer fetched, so no later fetch overwrites the
    // written Null. The count of 0 below shows this.
    buffer->SetValue(KxVariant(2.5));
    buffer->SetValue(KxVariant::Null());
    EXPECT_TRUE(buffer->IsNull());
    EXPECT_TRUE(buffer->GetModified());
    EXPECT_EQ(buffer->AskBoolean(qid::DataFetched), baTrue);
    EXPECT_TRUE(buffer->GetValue().IsNull());
    EXPECT_EQ(buffer->fetches, 0);
}

// ---- Integers at full width, range-checked

TEST(ValueBufferTest, SignedAndUnsignedBytesReadAsTheirKindSays) {
    // 0xFF is -1 as a signed byte and 255 as an unsigned one; the kind decides the sign, not the
    // bytes.
    EXPECT_EQ(KxMake<FilledBuffer>(fdtInt8, TBytes{0xFF})->GetValue().ToInt64(), -1);
    EXPECT_EQ(KxMake<FilledBuffer>(fdtUInt8, TBytes{0xFF})->GetValue().ToInt64(), 255);
    EXPECT_EQ(KxMake<FilledBuffer>(fdtInt16, TBytes{0xFF, 0xFF})->GetValue().ToInt64(), -1);
    EXPECT_EQ(KxMake<FilledBuffer>(fdtUInt16, TBytes{0xFF, 0xFF})->GetValue().ToInt64(), 65535);
    // fdtUInt32 with every bit set reads as 4294967295, which is beyond int32 and needs ToInt64.
    EXPECT_EQ(KxMake<FilledBuffer>(fdtUInt32, TBytes(4, 0xFF))->GetValue().ToInt64(), 4294967295);
    EXPECT_EQ(KxMake<FilledBuffer>(fdtUInt32, TBytes(4, 0xFF))->GetDisplayText(),
              QStringLiteral("4294967295"));
    const auto unsigned64 = KxMake<FilledBuffer>(fdtUInt64, TBytes(8, 0xFF));
    // The unsigned 64-bit maximum needs ToUInt64, and its display text keeps all 20 digits.
    EXPECT_EQ(unsigned64->GetValue().ToUInt64(), 18446744073709551615ull);
    EXPECT_EQ(unsigned64->GetDisplayText(), QStringLiteral("18446744073709551615"));
}

TEST(ValueBufferTest, SixtyFourBitValuesKeepEveryBit) {
    const auto bigint = KxMake<FilledBuffer>(fdtInt64, TBytes(8, 0));
    bigint->SetValue(KxVariant(std::int64_t{5000000000}));
    EXPECT_EQ(bigint->GetValue(), KxVariant(std::int64_t{5000000000}));
    EXPECT_EQ(bigint->GetDisplayText(), QStringLiteral("5000000000"));
    // An int32 -1 is sign-extended to eight 0xFF bytes in the int64 column.
    bigint->SetValue(KxVariant(std::int32_t{-1}));
    EXPECT_EQ(bigint->Stored(), TBytes(8, 0xFF));

    const auto unsigned64 = KxMake<FilledBuffer>(fdtUInt64, TBytes(8, 0));
    // Text is parsed across the full unsigned 64-bit range.
    unsigned64->SetValue(KxVariant(QStringLiteral("18446744073709551615")));
    EXPECT_EQ(unsigned64->Stored(), TBytes(8, 0xFF));
}

TEST(ValueBufferTest, ValuesOutsideTheKindRaiseInsteadOfBeingCut) {
    struct Case {
        TKxFieldDataType type;
        KxVariant value;
    };
    const Case cases[] = {
        {fdtInt8, KxVariant(std::int32_t{300})},
        {fdtUInt8, KxVariant(std::int32_t{-1})},
        {fdtInt16, KxVariant(std::int32_t{40000})},
        {fdtUInt16, KxVariant(std::int32_t{70000})},
        {fdtInt32, KxVariant(std::int64_t{5000000000})},
        {fdtUInt32, KxVariant(std::int64_t{4294967296})},
        {fdtUInt32, KxVariant(std::int32_t{-1})},
        {fdtUInt64, KxVariant(std::int32_t{-1})},
        {fdtInt64, KxVariant(std::uint64_t{18446744073709551615ull})},
    };
    // For each kind, a value outside its range raises. The buffer stays unmodified and keeps its
    // zero bytes, so an out-of-range write is refused rather than cut down.
    for (const Case& c : cases) {
        // KxFixedDataSize gives the kind's width, so the preset bytes fill the whole block.
        const auto buffer = KxMake<FilledBuffer>(c.type, TBytes(KxFixedDataSize(c.type), 0));
        EXPECT_EQ(ErrorOf([&] { buffer->SetValue(c.value); }),
                  QStringLiteral("Invalid variant operation (out of range)"))
            << int(c.type);
        EXPECT_FALSE(buffer->GetModified()) << int(c.type);
        EXPECT_EQ(buffer->Stored(), TBytes(KxFixedDataSize(c.type), 0)) << int(c.type);
    }
    // The upper bound itself is accepted: 4294967295 in a 64-bit variant fits fdtUInt32.
    const auto unsigned32 = KxMake<FilledBuffer>(fdtUInt32, TBytes(4, 0));
    unsigned32->SetValue(KxVariant(std::int64_t{4294967295}));
    EXPECT_EQ(unsigned32->Stored(), TBytes(4, 0xFF));
}

// ---- Text, binary and GUID values

TEST(ValueBufferTest, TextIsStoredWithItsTerminatorAndReportsItsLength) {
    const auto text = KxMake<FilledBuffer>(fdtString);
    text->SetValue(KxVariant(QStringLiteral("abc")));
    // Narrow text is stored with a terminating zero byte, but the length it reports leaves that
    // byte out: 3 for abc.
    EXPECT_EQ(text->Stored(), (TBytes{'a', 'b', 'c', 0}));
    EXPECT_EQ(text->sizeChanges, (std::vector<std::uint64_t>{3}));

    const QString greeting = QStringLiteral("Grüße €");
    const auto wide = KxMake<FilledBuffer>(fdtWideString);
    wide->SetValue(KxVariant(greeting));
    // Wide text takes two bytes per UTF-16 unit plus a two-byte terminator. Grüße € has 7 units,
    // so it takes 16 bytes.
    EXPECT_EQ(wide->GetDataSize(), 2u * (greeting.size() + 1));
    EXPECT_EQ(wide->GetValue(), KxVariant(greeting));
    EXPECT_EQ(wide->sizeChanges, (std::vector<std::uint64_t>{7})); // characters, not bytes

    const auto memo = KxMake<FilledBuffer>(fdtMemo);
    memo->SetValue(KxVariant(greeting));
    EXPECT_EQ(memo->GetValue(), KxVariant(greeting)); // UTF-8 inside, the same text outside
    memo->SetValue(KxVariant(QStringLiteral("x")));
    // The stored size shrinks to the new text plus its terminator.
    EXPECT_EQ(memo->Stored(), (TBytes{'x', 0})); // a shorter value leaves no tail behind
}

TEST(ValueBufferTest, BinaryValuesReadAsBytesOrAsTheNumbersOfShortKeys) {
    const auto three = KxMake<FilledBuffer>(fdtBinary, TBytes{1, 2, 3});
    // Three bytes read as a QByteArray, and their display text is a size summary.
    EXPECT_EQ(three->GetValue(), KxVariant(QByteArray("\x01\x02\x03", 3)));
    EXPECT_EQ(three->GetDisplayText(), QStringLiteral("<Binary Data, Size: 3>"));
    // Two bytes FE FF read as the little-endian int16 -2, and four bytes 1 0 0 0 as the int32 1.
    // Binary of these lengths comes back as an integer variant.
    EXPECT_EQ(KxMake<FilledBuffer>(fdtBinary, TBytes{0xFE, 0xFF})->GetValue(),
              KxVariant(std::int16_t{-2}));
    EXPECT_EQ(KxMake<FilledBuffer>(fdtBinary, TBytes{1, 0, 0, 0})->GetValue(),
              KxVariant(std::int32_t{1}));

    const auto written = KxMake<FilledBuffer>(fdtBinary);
    const QByteArray bytes("\x00\xFF\x10", 3);
    // The bytes are stored unchanged, the leading zero included, and the byte count is reported.
    written->SetValue(KxVariant(bytes));
    EXPECT_EQ(written->Stored(), (TBytes{0x00, 0xFF, 0x10}));
    EXPECT_EQ(written->sizeChanges, (std::vector<std::uint64_t>{3}));
}

TEST(ValueBufferTest, GuidTextIsTrimmedParsedAndShownInRegistryForm) {
    const auto guid = KxMake<FilledBuffer>(fdtGUID, TBytes(16, 0));
    // Spaces, angle brackets and a trailing semicolon around the GUID text are accepted. The
    // display text is upper case in braces.
    guid->SetValue(KxVariant(QStringLiteral(" <6b9c1a70-4e21-4c5b-9a10-2f610b7c1700>;")));
    EXPECT_EQ(guid->GetDisplayText(), QStringLiteral("{6B9C1A70-4E21-4C5B-9A10-2F610B7C1700}"));
    EXPECT_EQ(guid->Stored()[0], 0x70); // the first field little-endian, as drivers expect

    try {
        // Incomplete text raises EHrException carrying CO_E_ClassString and naming
        // InternalSetValue.
        guid->SetValue(KxVariant(QStringLiteral("6b9c1a70-4e21")));
        FAIL() << "an incomplete GUID was accepted";
    } catch (const EHrException& e) {
        EXPECT_EQ(e.GetHRCode(), hr::CO_E_ClassString);
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("InternalSetValue"));
    }
}

// ---- Sizes

TEST(ValueBufferTest, AFixedBufferNeverGrowsOrShrinks) {
    const auto buffer = KxMake<FilledBuffer>(fdtInt64, TBytes(8, 1));
    // Asking for a smaller size reports S_Ok, but the fixed block stays at 8 bytes. A larger size
    // and a write past the end both fail.
    EXPECT_EQ(buffer->SetSize(4), hr::S_Ok);
    EXPECT_EQ(buffer->GetDataSize(), 8u);
    EXPECT_TRUE(KxFailed(buffer->SetSize(9)));
    std::uint32_t done = 0;
    const unsigned char byte = 0;
    EXPECT_TRUE(KxFailed(buffer->WriteAt(8, &byte, 1, &done)));
    EXPECT_EQ(buffer->GetDataSize(), 8u);
    // The 9-byte memo value is read first so that it is fetched. Assigning it to the 8-byte fixed
    // buffer raises, with both sizes in the message.
    const auto longer = KxMake<FilledBuffer>(fdtMemo, TBytes(9, 1));
    (void)longer->GetValue();
    EXPECT_EQ(ErrorOf([&] { buffer->AssignFromIntf(static_cast<TKxValueBuffer*>(longer.get())); }),
              QStringLiteral("Requested value buffer size (9 Bytes) of fixed buffer is larger "
                             "than current buffer size (8 Bytes)"));
}

TEST(ValueBufferTest, OnlyAWholeHeaderMarksAValueCompressed) {
    // Only a buffer holding the complete header reads as compressed. One byte short, or an empty
    // unfetched buffer, does not.
    const TKxCompressedBlobHeader header = KxCompressedBlobHeader();
    const auto whole = KxMake<FilledBuffer>(fdtBinary, TBytes(header.begin(), header.end()));
    (void)whole->GetValue();
    EXPECT_TRUE(whole->IsCompressed());
    const auto cut = KxMake<FilledBuffer>(fdtBinary, TBytes(header.begin(), header.end() - 1));
    (void)cut->GetValue();
    EXPECT_FALSE(cut->IsCompressed());
    EXPECT_FALSE(KxMake<TKxValueBuffer>(nullptr, fdtBinary)->IsCompressed());
}

TEST(ValueBufferTest, WritingBytesMarksTheValueChanged) {
    const auto buffer = KxMake<FilledBuffer>(fdtBinary);
    (void)buffer->GetDisplayText();
    std::uint32_t done = 0;
    // A raw write sets modified and drops the cached display text.
    ASSERT_EQ(buffer->WriteAt(0, "xy", 2, &done), hr::S_Ok);
    EXPECT_TRUE(buffer->GetModified());
    EXPECT_EQ(buffer->AskBoolean(qid::DisplayTextCached), baFalse);
}

// ---- Copying between buffers

TEST(ValueBufferTest, AssigningCopiesBytesAndState) {
    // The source is read first so that it is fetched and has bytes to copy.
    const auto source = KxMake<FilledBuffer>(fdtString, TBytes{'h', 'i', 0});
    (void)source->GetValue();
    const auto copy = KxMake<TKxFieldStateBuffer>(nullptr, fdtString);
    // AssignFromObj copies the bytes and the flags: an unmodified source gives an unmodified,
    // fetched copy.
    copy->AssignFromObj(static_cast<TKxValueBuffer*>(source.get()));
    EXPECT_EQ(copy->GetValue(), KxVariant(QStringLiteral("hi")));
    EXPECT_FALSE(copy->GetModified());
    EXPECT_EQ(copy->AskBoolean(qid::DataFetched), baTrue);

    source->SetValue(KxVariant::Null());
    // After its Null write the source is modified and null. Assigning copies that state, and the
    // copy drops to zero bytes.
    copy->AssignFromIntf(static_cast<TKxValueBuffer*>(source.get()));
    EXPECT_TRUE(copy->IsNull());
    EXPECT_TRUE(copy->GetModified());
    EXPECT_EQ(copy->GetDataSize(), 0u);
}

TEST(ValueBufferTest, AssigningFromAnObjectThatCannotAnswerRaises) {
    const auto buffer = KxMake<TKxValueBuffer>(nullptr, fdtString);
    const auto plain = KxMake<TKxMemoryLockBytes>();
    // A plain TKxMemoryLockBytes and a null pointer are both refused with an exception. Only the
    // presence of a message is checked.
    EXPECT_NE(ErrorOf([&] { buffer->AssignFromIntf(plain.get()); }), QStringLiteral("<no error>"));
    EXPECT_NE(ErrorOf([&] { buffer->AssignFromObj(nullptr); }), QStringLiteral("<no error>"));
}

// ---- Display texts

TEST(ValueBufferTest, DateAndTimeTextsLeaveOutWhatIsNotThere) {
    // US English holds here until the German scope below replaces it for the rest of the test.
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto value = [](TKxFieldDataType type, double dateTime) {
        const auto buffer = KxMake<FilledBuffer>(type, TBytes(8, 0));
        buffer->SetValue(KxVariant::FromDateTime(dateTime));
        return buffer->GetDisplayText();
    };
    // A zero date-time or date shows as empty text, while a time column shows zero as midnight.
    EXPECT_EQ(value(fdtDateTime, 0.0), QString());
    EXPECT_EQ(value(fdtDate, 0.0), QString());
    // The fraction is the time of day: 0.5 is noon and .75 is 6 PM. A date column leaves out the
    // time.
    EXPECT_EQ(value(fdtDateTime, 0.5), QStringLiteral("12:00:00 PM"));
    EXPECT_EQ(value(fdtDate, 45000.0), QStringLiteral("3/15/23"));
    EXPECT_EQ(value(fdtDateTime, 45000.75), QStringLiteral("3/15/23 6:00:00 PM"));
    // Midnight is a time like any other in a TIME column.
    EXPECT_EQ(value(fdtTime, 0.0), QStringLiteral("12:00:00 AM"));

    // Opened inside the English scope. At the end of the test the destructors restore English
    // first and then the earlier locale.
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(value(fdtTime, 0.0), QStringLiteral("00:00:00"));
    EXPECT_EQ(value(fdtDateTime, 45000.75), QStringLiteral("15.03.23 18:00:00"));
}

TEST(ValueBufferTest, NumbersAndTruthFollowTheLocale) {
    const auto number = KxMake<FilledBuffer>(fdtDouble, TBytes(8, 0));
    number->SetValue(KxVariant(1.5));
    const auto truth = KxMake<FilledBuffer>(fdtBool, TBytes{1});
    {
        const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        // The cache is cleared after the locale change because the cached text was made under the
        // previous locale.
        number->ClearDisplayCache();
        EXPECT_EQ(number->GetDisplayText(), QStringLiteral("1,5"));
    }
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    number->ClearDisplayCache();
    EXPECT_EQ(number->GetDisplayText(), QStringLiteral("1.5"));
    EXPECT_EQ(truth->GetDisplayText(), QStringLiteral("True"));
    // A double shows every digit it holds, and no digit it does not.
    number->SetValue(KxVariant(3.141592653589793));
    EXPECT_EQ(number->GetDisplayText(), QStringLiteral("3.141592653589793"));
    number->SetValue(KxVariant(0.1));
    EXPECT_EQ(number->GetDisplayText(), QStringLiteral("0.1"));
    number->SetValue(KxVariant(0.1 + 0.2));
    // 0.1 + 0.2 is not exactly 0.3, so the display text must carry enough digits to parse back to
    // the same double.
    EXPECT_EQ(KxFieldValueFromText(number->GetDisplayText(), fdtDouble).ToDouble(), 0.1 + 0.2)
        << "the text reads back as the same value";
    // Written out as people read numbers between 1e-5 and 1e16, without grouping; with the
    // exponent beyond.
    const std::pair<double, const char*> shown[] = {{500000.0, "500000"},
                                                    {0.0001, "0.0001"},
                                                    {1234567.5, "1234567.5"},
                                                    {-2.5e15, "-2500000000000000"},
                                                    {0.0, "0"},
                                                    {1e16, "1E+16"},
                                                    {1.5e-6, "1.5E-06"},
                                                    {123456789012.25, "123456789012.25"}};
    // Each display text must parse back to its value. 1e16 switches to exponent form with a sign
    // and a two-digit exponent, and 1.5e-6 gives 1.5E-06.
    for (const auto& [value, text] : shown) {
        number->SetValue(KxVariant(value));
        EXPECT_EQ(number->GetDisplayText(), QString::fromLatin1(text)) << text;
        EXPECT_EQ(KxFieldValueFromText(number->GetDisplayText(), fdtDouble).ToDouble(), value)
            << text;
    }
}

TEST(ValueBufferTest, DecimalValuesKeepEveryDigitTheyAreGiven) {
    // fdtNumeric is variable-sized and keeps the decimal as digit text, so digits beyond double
    // precision survive.
    const KxIntf<TKxValueBuffer> decimal(new TKxValueBuffer(nullptr, fdtNumeric));
    EXPECT_FALSE(decimal->IsFixedSize());
    const QString digits = QStringLiteral("-1234567890123456789012345678.0123456789");
    decimal->SetValue(KxVariant(digits));
    EXPECT_EQ(decimal->GetValue(), KxVariant(digits));
    // The stored size is the length of the text plus a terminator.
    EXPECT_EQ(decimal->GetDataSize(), static_cast<std::uint64_t>(digits.size()) + 1);
    {
        const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        decimal->ClearDisplayCache();
        // The display uses the locale's decimal separator, while the stored value keeps the point.
        EXPECT_EQ(decimal->GetDisplayText(),
                  QStringLiteral("-1234567890123456789012345678,0123456789"));
    }
    decimal->ClearDisplayCache();
    EXPECT_EQ(decimal->GetDisplayText(), digits);
    // Trailing zeros are digits the database gave: they stay.
    decimal->SetValue(KxVariant(QStringLiteral(" +12.50 ")));
    EXPECT_EQ(decimal->GetValue(), KxVariant(QStringLiteral("12.50")));
    // Numbers become their digits: integers all of them, doubles the shortest that reads back.
    decimal->SetValue(KxVariant(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(decimal->GetValue(), KxVariant(QStringLiteral("9223372036854775807")));
    decimal->SetValue(KxVariant(0.1));
    EXPECT_EQ(decimal->GetValue(), KxVariant(QStringLiteral("0.1")));
    // A text that is no number is refused, and the value stays.
    EXPECT_EQ(ErrorOf([&] { decimal->SetValue(KxVariant(QStringLiteral("12 apples"))); }),
              QStringLiteral("\"12 apples\" is not a valid floating point value"));
    EXPECT_EQ(decimal->GetValue(), KxVariant(QStringLiteral("0.1")));
}

// ---- Texts typed by the user

TEST(FieldValueTextTest, TypedTextBecomesTheValueOfTheKind) {
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // Empty text is Null for both kinds shown here, text and integer.
    EXPECT_TRUE(KxFieldValueFromText(QString(), fdtString).IsNull());
    EXPECT_TRUE(KxFieldValueFromText(QString(), fdtInt32).IsNull());
    // Each listed word reads as true and each one in the next loop as false, under the German
    // locale.
    for (const char* yes : {"true", "1", "wahr", "yes", "si", "Q"})
        EXPECT_TRUE(KxFieldValueFromText(QString::fromLatin1(yes), fdtBool).ToBool()) << yes;
    for (const char* no : {"false", "nein", "0", "x", "ja"})
        EXPECT_FALSE(KxFieldValueFromText(QString::fromLatin1(no), fdtBool).ToBool()) << no;
    // Under the German locale the comma is the decimal separator, so 1,5 is 1.5.
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("1,5"), fdtDouble), KxVariant(1.5));
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("5000000000"), fdtInt64).ToInt64(), 5000000000);
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("18446744073709551615"), fdtUInt64).ToUInt64(),
              18446744073709551615ull);
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("Grüße"), fdtWideString),
              KxVariant(QStringLiteral("Grüße")));
    // Dates parse to day numbers and times to fractions of a day: 15.03.23 is 45000 and 18:00:00
    // is 0.75.
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("15.03.23"), fdtDate).ToDouble(), 45000.0);
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("18:00:00"), fdtTime).ToDouble(), 0.75);
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("15.03.23 18:00:00"), fdtDateTime).ToDouble(),
              45000.75);

    EXPECT_NE(ErrorOf([] { KxFieldValueFromText(QStringLiteral("1.5.x"), fdtDouble); }),
              QStringLiteral("<no error>"));
    // A decimal keeps every digit typed, with the locale's separator or the database's point.
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("1.234.567,000000000000000001"), fdtNumeric),
              KxVariant(QStringLiteral("1234567.000000000000000001")));
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("98765432109876543210.5"), fdtNumeric),
              KxVariant(QStringLiteral("98765432109876543210.5")));
    EXPECT_EQ(ConvertStringToFieldType(QStringLiteral("-0,25"), fdtNumeric),
              KxVariant(QStringLiteral("-0.25")));
    // A second comma makes the text invalid as a number.
    EXPECT_EQ(ErrorOf([] { KxFieldValueFromText(QStringLiteral("1,2,3"), fdtNumeric); }),
              QStringLiteral("\"1,2,3\" is not a valid floating point value"));
    EXPECT_NE(ErrorOf([] { KxFieldValueFromText(QStringLiteral("zwölf"), fdtInt32); }),
              QStringLiteral("<no error>"));
    // fdtBinary has no conversion from text and raises an unsupported-value error.
    EXPECT_EQ(ErrorOf([] { KxFieldValueFromText(QStringLiteral("ab"), fdtBinary); }),
              QStringLiteral("Unsupported value (19) for \"TKxFieldDataType\""));
}

TEST(FieldValueTextTest, EnglishTextsParseTheEnglishWay) {
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("1.5"), fdtNumeric),
              KxVariant(QStringLiteral("1.5")));
    // The English grouping comma is dropped and the trailing zero kept.
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("-1,234.50"), fdtNumeric),
              KxVariant(QStringLiteral("-1234.50")));
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("3/15/23"), fdtDate).ToDouble(), 45000.0);
    EXPECT_EQ(KxFieldValueFromText(QStringLiteral("6:00:00 PM"), fdtTime).ToDouble(), 0.75);
}

TEST(FieldValueTextTest, SearchTextsKeepOnlyTheDigitsOfIntegers) {
    // For integer kinds ConvertStringToFieldType keeps only the digits, plus a minus sign only
    // where it leads. So "  -1a2 b3" gives -123, "a-5" gives 5, and text with no digits gives 0.
    EXPECT_EQ(ConvertStringToFieldType(QStringLiteral("  -1a2 b3"), fdtInt32).ToInt64(), -123);
    EXPECT_EQ(ConvertStringToFieldType(QStringLiteral("no. 42"), fdtUInt16).ToInt64(), 42);
    EXPECT_EQ(ConvertStringToFieldType(QStringLiteral("none"), fdtInt64).ToInt64(), 0);
    EXPECT_EQ(ConvertStringToFieldType(QStringLiteral("a-5"), fdtInt8).ToInt64(), 5);
    EXPECT_EQ(ConvertStringToFieldType(QStringLiteral("x"), fdtWideString),
              KxVariant(QStringLiteral("x")));
    // fdtWideString passes through as text, but fdtMemo is unsupported here.
    EXPECT_EQ(ErrorOf([] { ConvertStringToFieldType(QStringLiteral("x"), fdtMemo); }),
              QStringLiteral("Unsupported value (17) for \"TKxFieldDataType\""));
}

TEST(FieldDataTypeTest, WidthsAndLengthsStayWithinTheirBounds) {
    // Column widths stay between a minimum and a maximum. fdtString is capped at 180 for long or
    // unknown lengths, and the unknown kind 42 gets 48.
    EXPECT_EQ(KxDefaultColumnWidth(fdtInt8, 0), 20); // 18 pixels raised to the minimum
    EXPECT_EQ(KxDefaultColumnWidth(fdtInt32, 0), 60);
    EXPECT_EQ(KxDefaultColumnWidth(fdtString, 255), 180); // capped
    EXPECT_EQ(KxDefaultColumnWidth(fdtString, 0), 180);   // 30 characters when unknown
    EXPECT_EQ(KxDefaultColumnWidth(fdtWideString, 10), 30);
    EXPECT_EQ(KxDefaultColumnWidth(42, 0), 48);
    // Display lengths are per kind, and text is capped at 180. An unknown kind id gets an empty
    // display name.
    EXPECT_EQ(KxDisplayLength(fdtBool, 0), 20);
    EXPECT_EQ(KxDisplayLength(fdtDateTime, 0), 30);
    EXPECT_EQ(KxDisplayLength(fdtString, 1000), 180);
    EXPECT_EQ(KxDisplayLength(fdtWideString, 100), 50);
    EXPECT_EQ(KxFieldDataTypeDisplayName(fdtWideMemo), QStringLiteral("Wide Memo"));
    EXPECT_EQ(KxFieldDataTypeDisplayName(21), QString());
}

} // namespace
