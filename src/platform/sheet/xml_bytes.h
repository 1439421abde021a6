#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>

namespace kelvor::sheet {

// XML read as bytes: the reader decodes a few kilobytes at a time (given
// the bytes whole, it would first decode all of them), and the places it
// gives (characters, as UTF-16 counts them) are turned into byte offsets as
// it goes, so that what stays can be copied as the bytes it was. The bytes
// must outlive it.
class XmlBytes {
public:
    explicit XmlBytes(const QByteArray& xml) : xml_(xml)
    {
        device_.setData(xml);
        device_.open(QIODevice::ReadOnly); // XML bytes already read from the package
        reader_.setDevice(&device_);
        if (xml.startsWith("\xEF\xBB\xBF"))
            byte_ = 3; // the reader leaves the mark out of its count
    }

    QXmlStreamReader& reader() { return reader_; }
    // The byte after the current token.
    qsizetype offset()
    {
        const qint64 chars = reader_.characterOffset();
        while (chars_ < chars && byte_ < xml_.size()) {
            const uchar b = uchar(xml_[byte_]);
            const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            chars_ += length == 4 ? 2 : 1; // beyond the BMP: two UTF-16 units
            byte_ += length;
        }
        return byte_;
    }
    // At a start element: where its tag starts, and whether it closes itself.
    qsizetype tagStart() { return xml_.lastIndexOf('<', offset() - 1); }
    bool closesItself() { return xml_.at(offset() - 2) == '/'; }

private:
    const QByteArray& xml_;
    QBuffer device_;
    QXmlStreamReader reader_;
    qint64 chars_ = 0;
    qsizetype byte_ = 0;
};

} // namespace kelvor::sheet
