// The byte streams under the file zone changes: lines and their ends as
// found, numbers read and written with the program's text rules.
#include "routines/routines.h"
#include "coords/line_stream.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

using namespace kelvor;
using namespace kelvor::coords;
using kelvor::test::TempHome;

namespace {

// Lines and their ends must come out whole wherever the 1 MiB read chunks
// cut them.
TEST(LineInput, LinesAndEndsSurviveChunkBoundaries)
{
    constexpr int Chunk = 1 << 20;
    const QByteArray longA(Chunk - 1, 'a');
    const struct {
        const char* name;
        QByteArray bytes;
        QList<QByteArray> lines;
        QList<QByteArray> ends;
    } cases[] = {
        {"CR LF split between chunks", longA + "\r\nb\r\nc", {longA, "b", "c"}, {"\r\n", "\r\n", ""}},
        {"lone CR at the chunk end", longA + "\rb\n", {longA, "b"}, {"\r", "\n"}},
        {"lone CR only in the next chunk", QByteArray(Chunk - 3, 'a') + "\r\nb\rc\n",
         {QByteArray(Chunk - 3, 'a'), "b", "c"}, {"\r\n", "\r", "\n"}},
        {"LF and CR LF mixed, no lone CR", "a\nb\r\n\r\nc\n\nd", {"a", "b", "", "c", "", "d"},
         {"\n", "\r\n", "\r\n", "\n", "\n", ""}},
        {"CR LF inside one line's bytes is its end, a CR before it is alone", "a\r\r\nb", {"a", "", "b"},
         {"\r", "\r\n", ""}},
        {"line longer than two chunks", QByteArray(Chunk * 2 + 5, 'z') + "\n\n", {QByteArray(Chunk * 2 + 5, 'z'), ""},
         {"\n", "\n"}},
        {"empty file", QByteArray(), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        QFile f(home.path("l.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        LineInput in(home.path("l.txt"));
        std::string_view line, end;
        QList<QByteArray> lines, ends;
        while (in.next(line, end)) {
            lines << QByteArray(line.data(), qsizetype(line.size()));
            ends << QByteArray(end.data(), qsizetype(end.size()));
        }
        EXPECT_TRUE(lines == c.lines);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(in.lineNumber(), c.lines.size());
    }
}

// The stream keeps the reading rule of every text file: marks go, UTF-16
// comes out as UTF-8 even where a read splits a pair, and junk anywhere
// raises 321 rather than passing as lines.
TEST(LineInput, KeepsTheReadingRule)
{
    auto utf16le = [](const QString& text) {
        QByteArray b("\xFF\xFE");
        for (const QChar c : text)
            b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return b;
    };
    // The first read of a UTF-16 file takes 1 MiB after the mark: its last
    // unit is the first half of the pair.
    const QString split = QString((1 << 19) - 1, 'a') + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\r\nb");
    const struct {
        const char* name;
        QByteArray bytes;
        QList<QByteArray> lines;
        bool utf8;
        int error;
    } cases[] = {
        {"UTF-8 mark dropped", "\xEF\xBB\xBF" "a\r\nb", {"a", "b"}, true, 0},
        {"UTF-16 as UTF-8", utf16le(QStringLiteral("楼1\r\n卢2")),
         {QStringLiteral("楼1").toUtf8(), QStringLiteral("卢2").toUtf8()}, true, 0},
        {"UTF-16 pair split by a read", utf16le(split), {split.left(split.indexOf('\r')).toUtf8(), "b"}, true, 0},
        {"GBK as it is", "\xC2\xA5" "1", {"\xC2\xA5" "1"}, false, 0},
        {"a control byte", "a\r\n\x1B[0m", {}, false, 321},
        {"a DOS end mark closes the file", "a\r\nb\r\n\x1A", {"a", "b"}, false, 0},
        {"Ctrl-Z before more text", "a\x1A\r\nb", {}, false, 321},
        {"UTF-16 of odd length", utf16le(QStringLiteral("ab")) + 'c', {}, true, 321},
        {"UTF-16 ending in half a pair", utf16le(QStringLiteral("ab")) + "\x3D\xD8", {}, true, 321},
        {"a UTF-16 mark alone", "\xFF\xFE", {}, true, 0},
        {"a UTF-16 mark and one byte", "\xFE\xFF,", {}, true, 321},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        kelvor::test::writeBytes(home.path("l.txt"), c.bytes);
        QList<QByteArray> lines;
        bool utf8 = false;
        const int error = kelvor::test::errorOf([&] {
            LineInput in(home.path("l.txt"));
            utf8 = in.utf8();
            std::string_view line, end;
            while (in.next(line, end))
                lines << QByteArray(line.data(), qsizetype(line.size()));
        });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(utf8, c.utf8);
        if (c.error == 0) {
            EXPECT_TRUE(lines == c.lines);
        }
    }
}

// Unmarked bytes read as the whole file does by the reading rule, not each
// line on its own: a UTF-8 line of signs only in a file holding Chinese is
// UTF-8, a GBK line that happens to be valid UTF-8 is GBK.
TEST(LineInput, LinesReadAsTheWholeFile)
{
    const QByteArray gbkAlsoUtf8 = QStringLiteral("水田").toUtf8(); // E6B0 B4E7 94B0 in GBK
    const struct {
        const char* name;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"UTF-8 signs beside Chinese", QStringLiteral("点 1\r\n40° ±2\r\n").toUtf8(), true},
        {"UTF-8 signs alone", QStringLiteral("40° ±2\r\n").toUtf8(), false},
        {"GBK whose one line is valid UTF-8", gbkAlsoUtf8 + "\r\n" + encodeGbk(QStringLiteral("水田")) + "\r\n", false},
        {"ASCII", "K1,1,2\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        kelvor::test::writeBytes(home.path("l.txt"), c.bytes);
        const QStringList expected = decodeText(c.bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        LineInput in(home.path("l.txt"));
        QStringList lines;
        std::string_view line, end;
        while (in.next(line, end))
            lines << in.text(line);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(in.utf8(), c.utf8);
    }
}

// The streams write and read numbers as bytes; the texts must be those of
// NumberText and ParseNumber, or converted files would change.
TEST(LineStreamNumbers, BytesMatchTheTextRules)
{
    const double values[] = {0.0, -0.0, 0.5, -0.25, 1e20, -1.5e-7, 123456789012345678.0, 3384554.89504856,
                             231352.466879015, 1e15, 999999999999999.0, 5e-324, 1.7976931348623157e308};
    for (double v : values) {
        char buf[32];
        const char* end = putNumberText(buf, v);
        EXPECT_EQ(QString::fromLatin1(buf, end - buf), NumberText(v)) << v;
    }
    const char* texts[] = {"519256.789", " +1.5 ", "1D3", "1e3", "1E+3", "1e400", "-.5", "1.", ".", "", "-",
                           "inf", "-nan", "0x10", "1,5", "12 3", "\xb5\xe3"};
    for (const char* t : texts) {
        const std::optional<double> got = numberIn(t);
        const std::optional<double> want = ParseNumber(QString::fromLatin1(t));
        EXPECT_EQ(got.has_value(), want.has_value()) << t;
        if (got && want) {
            EXPECT_EQ(*got, *want) << t;
        }
    }
}

// What goes out is every byte given, in order, whether written whole or
// filled in place, and wherever the 1 MiB spill cuts it; the target holds
// its old bytes until commit(), and keeps them when no commit comes.
TEST(LineOutput, WritesEveryByteAndReplacesOnlyOnCommit)
{
    constexpr int Spill = 1 << 20;
    const QByteArray record = "  10\r\n519256.789\r\n";
    const struct {
        const char* name;
        int records;   // written whole, one by one
        int filled;    // then filled in place, one by one
        qsizetype big; // then one write of this many bytes
    } cases[] = {
        {"nothing", 0, 0, 0},
        {"a few lines", 3, 2, 0},
        {"lines past the spill", Spill / 20, Spill / 25, 0},
        {"one write larger than the spill between lines", 5, 5, Spill * 2 + 3},
        {"a big write after a buffer nearly full", Spill / 20 - 1, 0, Spill - 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString target = home.path("out.dxf");
        test::writeBytes(target, "old");
        QByteArray want;
        {
            LineOutput out(target);
            for (int i = 0; i < c.records; ++i) {
                out.write(std::string_view(record.constData(), size_t(record.size())));
                want += record;
            }
            for (int i = 0; i < c.filled; ++i) {
                char* p = out.room(256);
                const char text[] = "  20\r\n";
                std::memcpy(p, text, sizeof text - 1);
                p = putNumberText(p + sizeof text - 1, 3384554.89504856 + i);
                *p++ = '\r';
                *p++ = '\n';
                out.wrote(p);
                want += "  20\r\n" + QByteArray::number(3384554.89504856 + i, 'g', 15) + "\r\n";
            }
            const QByteArray big(c.big, 'x');
            out.write(std::string_view(big.constData(), size_t(big.size())));
            want += big;
            EXPECT_EQ(test::readBytes(target), QByteArray("old")) << "replaced before the commit";
            out.commit();
        }
        EXPECT_TRUE(test::readBytes(target) == want);
        EXPECT_EQ(QDir(home.path("")).entryList({QStringLiteral(".kelvor-tmp-*")}, QDir::Files | QDir::Hidden),
                  QStringList());

        {
            LineOutput dropped(target);
            dropped.write(std::string_view(want.constData(), size_t(want.size())));
        }
        EXPECT_TRUE(test::readBytes(target) == want) << "an output never committed changes nothing";
        EXPECT_EQ(QDir(home.path("")).entryList({QStringLiteral(".kelvor-tmp-*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

WriteStep failingStep;
int failWhenMet(WriteStep step)
{
    return step == failingStep ? ENOSPC : 0;
}

// Errors come as the atomic writer raises them and when it does: the
// target's as the output is made, a full disk's where the bytes first must
// reach it (a spill, or the commit); the old file is kept either way.
TEST(LineOutput, FailsAsTheAtomicWriterFails)
{
    constexpr int Spill = 1 << 20;
    const struct {
        const char* name;
        const char* target;
        bool failing;
        WriteStep step;
        qsizetype fineUpTo; // bytes written without an error, in lines of 100
        int atOpen, atWrite, atCommit;
    } cases[] = {
        {"missing folder", "d:\\none\\out.dxf", false, WriteStep::Write, 0, 76, 0, 0},
        {"a folder in the way", "d:\\out.dxf", false, WriteStep::Write, 0, 75, 0, 0},
        {"disk full while writing", "d:\\out.dxf", true, WriteStep::Write, Spill - 100, 0, 61, 0},
        {"disk full at the end", "d:\\out.dxf", true, WriteStep::Flush, Spill * 3, 0, 0, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString target = home.path(QString::fromLatin1(c.target));
        if (std::strcmp(c.name, "a folder in the way") == 0)
            QDir().mkpath(target);
        else if (QFileInfo(target).dir().exists())
            test::writeBytes(target, "old");
        failingStep = c.step;
        setWriteFault(c.failing ? failWhenMet : nullptr);
        std::unique_ptr<LineOutput> out;
        EXPECT_EQ(test::errorOf([&] { out = std::make_unique<LineOutput>(target); }), c.atOpen);
        if (out) {
            const QByteArray line = QByteArray(98, 'a') + "\r\n";
            const auto write = [&] { out->write(std::string_view(line.constData(), size_t(line.size()))); };
            for (qsizetype n = 0; n < c.fineUpTo; n += line.size())
                ASSERT_EQ(test::errorOf(write), 0) << "at byte " << n;
            if (c.atWrite) {
                int error = 0;
                for (qsizetype n = 0; n <= Spill && error == 0; n += line.size())
                    error = test::errorOf(write);
                EXPECT_EQ(error, c.atWrite);
            } else {
                EXPECT_EQ(test::errorOf([&] { out->commit(); }), c.atCommit);
            }
        }
        setWriteFault(nullptr);
        if (QFileInfo(target).isFile()) {
            EXPECT_EQ(test::readBytes(target), QByteArray("old"));
        }
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList({QStringLiteral(".kelvor-tmp-*")},
                                                                   QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

} // namespace
