// The DXF tagger: a file's lines as (code, value) pairs whatever ends its
// lines, what it refuses with the line it met, and the texts of values in
// GBK, UTF-8, \U+ escapes and caret pairs.
#include "cad/dxf/dxf_tagger.h"
#include "test_support.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace kelvor;
using namespace kelvor::cad;
using namespace kelvor::cad::reading;
using test::u;

namespace {

// The bytes in a file, open for reading.
struct FileOf {
    explicit FileOf(const QByteArray& bytes)
    {
        EXPECT_TRUE(file.open());
        EXPECT_EQ(file.write(bytes), bytes.size());
        EXPECT_TRUE(file.flush());
    }
    int fd() { return file.handle(); }
    QTemporaryFile file;
};

// The pairs as "code:value@line", one a line; or the refusal's reason. The
// bytes are at hand, or with `chunk` read from a file that many at a time.
QString tagged(const QByteArray& bytes, qsizetype chunk = 0)
{
    FileOf file(bytes);
    QString out;
    try {
        Tagger tags = chunk ? Tagger(file.fd(), bytes.size(), chunk) : Tagger(bytes);
        Pair p;
        while (tags.next(p))
            out += QStringLiteral("%1:%2@%3\n").arg(p.code).arg(QString::fromLatin1(p.value)).arg(p.line);
    } catch (const UnreadableDrawing& e) {
        out += e.description();
    }
    return out;
}

} // namespace

TEST(DxfTagger, ReadsPairsWhateverEndsTheLines)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* pairs;
    } cases[] = {
        {"CR LF", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n", "0:SECTION@1\n2:HEADER@3\n"},
        {"LF", "  0\nSECTION\n  2\nHEADER\n", "0:SECTION@1\n2:HEADER@3\n"},
        {"CR", "  0\rSECTION\r  2\rHEADER\r", "0:SECTION@1\n2:HEADER@3\n"},
        {"no end on the last line", "  0\r\nEOF", "0:EOF@1\n"},
        {"a UTF-8 mark first", "\xEF\xBB\xBF  0\r\nEOF\r\n", "0:EOF@1\n"},
        {"a value with trailing blanks, kept", "  1\r\nabc  \r\n", "1:abc  @1\n"},
        {"an empty value", "  1\r\n\r\n  0\r\nEOF\r\n", "1:@1\n0:EOF@3\n"},
        {"a code line with blanks", " \t 10  \r\n1.5\r\n", "10:1.5@1\n"},
        {"a negative code", "-5\r\nx\r\n", "-5:x@1\n"},
        {"a truncated pair", "  0\r\nSECTION\r\n  2\r\n", "0:SECTION@1\n第 3 行：文件在组码 2 之后结束，缺少它的值"},
        {"a code that is no number", "  0\r\nSECTION\r\nHEADER\r\nx\r\n",
         "0:SECTION@1\n第 3 行：此处应为组码，却是“HEADER”"},
        {"an empty code line", "\r\nx\r\n", "第 1 行：此处应为组码，却是“”"},
        {"a code with a tail", "10x\r\n1\r\n", "第 1 行：此处应为组码，却是“10x”"},
        {"a NUL in a value", QByteArray("  1\r\na\0b\r\n", 9), "第 2 行：组码 1 的值含有 NUL 字节"},
        {"long lines, a tab and bytes near the line ends' inside",
         "     1\r\nabcdefghij\tklmn\x0E\x0Fop\x1F\x7Fqrstuvwxyz\r\n  0\r\nEOF\r\n",
         "1:abcdefghij\tklmn\x0E\x0Fop\x1F\x7Fqrstuvwxyz@1\n0:EOF@3\n"},
        {"long lines ended by CR alone", "  1\rabcdefghijklmnopq\r  2\rABCDEFGHIJKLMNOPQRSTUVW\r",
         "1:abcdefghijklmnopq@1\n2:ABCDEFGHIJKLMNOPQRSTUVW@3\n"},
        {"a NUL far into a long value", QByteArray("  1\r\nabcdefghijklmnop\0qrstuvwxyz\r\n  0\r\nEOF\r\n", 44),
         "第 2 行：组码 1 的值含有 NUL 字节"},
    };
    // the same read a few bytes at a time: every line's end falls at the end of a chunk
    for (const auto& c : cases)
        for (const qsizetype chunk : {0, 1, 2, 4, 8, 16})
            EXPECT_EQ(tagged(c.bytes, chunk), u(c.pairs)) << c.name << ", chunks of " << chunk;
}

// A record's pairs hold where their bytes were read while the buffer goes
// on to the next chunks, and a value longer than the buffer reads whole.
TEST(DxfTagger, KeepsARecordsPairsWhileReadingOnAChunkAtATime)
{
    const QByteArray longText(100, 'w');
    QByteArray bytes;
    std::vector<std::vector<QByteArray>> records; // their values as written
    for (int r = 0; r < 6; ++r) {
        std::vector<QByteArray>& values = records.emplace_back();
        bytes += "  0\r\nSPLINE\r\n";
        for (int i = 0; i < 40; ++i) {
            values.push_back(r == 3 && i == 20 ? longText : QByteArray::number(r * 1000 + i) + ".25");
            bytes += " 10\r\n" + values.back() + "\r\n";
        }
    }
    bytes += "  0\r\nENDSEC\r\n";
    for (const qsizetype chunk : {4, 16, 64}) {
        FileOf file(bytes);
        Tagger tags(file.fd(), bytes.size(), chunk);
        Pair p;
        std::vector<Pair> groups;
        for (size_t r = 0; r < records.size(); ++r) {
            ASSERT_TRUE(tags.nextRecord(p, groups, "SPLINE")) << r;
            ASSERT_EQ(groups.size(), records[r].size()) << r;
            EXPECT_EQ(p.value, "SPLINE") << "the record's type, chunks of " << chunk;
            for (size_t i = 0; i < groups.size(); ++i)
                EXPECT_EQ(groups[i].value, records[r][i])
                    << "record " << r << ", group " << i << ", chunks of " << chunk;
        }
        EXPECT_FALSE(tags.nextRecord(p, groups, "SPLINE"));
    }
}

// What reading a file decides from all of its bytes, read ahead of the
// pairs or after the end marker: the digest, whether its texts are UTF-8,
// whether the file was shorter than said.
TEST(DxfTagger, TakesFromTheWholeFileWhatDependsOnIt)
{
    QByteArray pairs;
    for (int i = 0; i < 80000; ++i)
        pairs += "  8\r\nlayer" + QByteArray::number(i) + "\r\n";
    const QByteArray utf8 = "  1\r\n\xE6\xB5\x8B\xE9\x87\x8F\r\n", gbk = "  1\r\n\xB2\xCB\xB5\xD8\r\n";
    const QByteArray end = "  0\r\nEOF\r\n" + QByteArray(5000, ' ');
    const struct {
        const char* name;
        QByteArray bytes;
        const char* firstText;
    } cases[] = {
        {"UTF-8 throughout", utf8 + pairs + utf8 + end, "测量"},
        {"GBK far after the first text", utf8 + pairs + gbk + end, "娴嬮噺"},
        {"GBK past the end marker", utf8 + pairs + end + gbk, "娴嬮噺"},
    };
    for (const auto& c : cases) {
        ASSERT_GT(c.bytes.size(), kDigestChunk) << c.name;
        for (const qsizetype chunk : std::initializer_list<qsizetype>{0, 64, 4096, kDigestChunk}) {
            FileOf file(c.bytes);
            Tagger tags = chunk ? Tagger(file.fd(), c.bytes.size(), chunk) : Tagger(c.bytes);
            TagTexts texts(tags);
            EXPECT_EQ(texts.text(tags.must()), u(c.firstText)) << c.name << ", chunks of " << chunk;
            Pair p;
            while (tags.next(p) && !(p.code == 0 && is(p, "EOF"))) {
            }
            EXPECT_EQ(tags.digest(), digestOf(c.bytes)) << c.name << ", chunks of " << chunk;
            EXPECT_FALSE(tags.cut()) << c.name;
            if (!chunk)
                continue;
            Tagger longer(file.fd(), c.bytes.size() + 1, chunk);
            while (longer.next(p) && !(p.code == 0 && is(p, "EOF"))) {
            }
            longer.digest();
            EXPECT_TRUE(longer.cut()) << c.name << ", chunks of " << chunk;
        }
    }
}

// A number read the short way is the very double a full parse makes.
TEST(DxfTagger, ReadsPlainNumbersAsAFullParseDoes)
{
    const char* const cases[] = {
        "540989.721", "-2551170.61", "0.1", "0.3", "-0.0", "0", "5.", ".5", "2.675", "1.0000000000001",
        "123456789012345", "999999999999999", "0.000000000000001", "9007199254740993", "1234567890123456.7",
        "1e5", "-1.5E-3", "0.30000000000000004",
    };
    for (const char* c : cases) {
        const double full = std::strtod(c, nullptr);
        const double read = real({10, c, 7});
        EXPECT_EQ(std::memcmp(&read, &full, sizeof full), 0) << c << ": " << read << " against " << full;
    }
}

// What a section reader asks of a pair: a number, a handle, a marker.
TEST(DxfTagger, ReadsNumbersAndHandlesOfValues)
{
    const Pair real1{10, " +1.5e2 ", 7};
    EXPECT_EQ(real(real1), 150.0) << "blanks and a plus sign are taken";
    EXPECT_EQ(integer({70, "1.0", 7}), 1) << "an integer group written as a real";
    EXPECT_EQ(handle({5, " 1aF ", 7}), 0x1AFu);
    EXPECT_TRUE(is({0, "ENDSEC  ", 7}, "ENDSEC"));

    const struct {
        const char* name;
        std::function<void()> read;
        const char* refusal;
    } refused[] = {
        {"a real that is text", [] { real({10, "abc", 7}); }, "第 8 行：组码 10 的值“abc”不是数字"},
        {"an infinite real", [] { real({10, "inf", 7}); }, "第 8 行：组码 10 的值“inf”不是有限的数"},
        {"an integer beyond range", [] { integer({90, "1e30", 7}); }, "第 8 行：组码 90 的值“1e30”超出范围"},
        {"a handle that is no hex", [] { handle({5, "G1", 7}); }, "第 8 行：组码 5 的值“G1”不是句柄"},
    };
    for (const auto& c : refused) {
        try {
            c.read();
            ADD_FAILURE() << c.name << " is read";
        } catch (const UnreadableDrawing& e) {
            EXPECT_EQ(e.description(), u(c.refusal)) << c.name;
        }
    }
}

// A file of one 1-group: its text, and the bytes kept to be written back.
TEST(DxfTagger, DecodesTextsAsTheReaderDoes)
{
    const struct {
        const char* name;
        QByteArray value;
        const char* text;
        QByteArray kept;
    } cases[] = {
        {"ASCII", "Wall 1", "Wall 1", "Wall 1"},
        {"GBK", "\xB2\xCB\xB5\xD8", "菜地", "\xB2\xCB\xB5\xD8"},
        {"a \\U+ escape", "\\U+6D4B\\U+91CF", "测量", "\\U+6D4B\\U+91CF"},
        {"an escape beside GBK", "\xB2\xCB\\U+6D4B", "菜测", "\xB2\xCB\\U+6D4B"},
        {"an escape to a control character stays", "\\U+0002", "\\U+0002", "\\U+0002"},
        {"caret pairs", "a^Jb^ c", "a\nb^c", "a^Jb^ c"},
        {"a UTF-8 file", "\xE6\xB5\x8B\xE9\x87\x8F", "测量", "\xB2\xE2\xC1\xBF"},
    };
    for (const auto& c : cases) {
        const QByteArray file = "  1\r\n" + c.value + "\r\n";
        Tagger tags(file);
        TagTexts texts(tags);
        const Pair p = tags.must();
        EXPECT_EQ(texts.text(p), u(c.text)) << c.name;
        EXPECT_EQ(texts.keep(p), c.kept) << c.name;
    }
}

TEST(DxfTagger, RefusesBytesThatAreNoText)
{
    const QByteArray file = "  0\r\nLINE\r\n  8\r\n\xFF\xFE\r\n";
    Tagger tags(file);
    TagTexts texts(tags);
    tags.must();
    try {
        texts.text(tags.must());
        ADD_FAILURE() << "junk is read as text";
    } catch (const UnreadableDrawing& e) {
        EXPECT_EQ(e.description(), u("第 4 行：组码 8 的文字“\\xFF\\xFE”不是 GBK 或 UTF-8 编码"));
    }
}
