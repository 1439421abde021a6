#pragma once
#include <QByteArray>
#include <QByteArrayView>

namespace kelvor::cad {

// Binary DXF (R12 to R2018): the sentinel "AutoCAD Binary DXF\r\n\x1a\0",
// then each group's code (one byte before R13, 255 escaping a two-byte code;
// two bytes little-endian from R13 on) and its value typed by the code's
// range: NUL-ended strings, 8-byte doubles, 2-, 4- and 8-byte integers, a
// byte for a flag, a length byte before a binary chunk.

// True for bytes that begin with the sentinel.
bool isBinaryDxf(QByteArrayView bytes);

// The same groups as the ASCII form spells them (CR LF lines, binary chunks
// in hex, doubles as the writer spells them), so that one tagger and every
// check of the reader serve both forms. Fails with UnreadableDrawing when a
// value runs past the end, naming its byte offset.
QByteArray asciiFromBinaryDxf(QByteArrayView bytes);

} // namespace kelvor::cad
