#pragma once
#include <QByteArrayView>
#include <vector>

// Records of an R12 drawing carry no subclass markers (100 groups); an
// AC1014 or AC1015 file gives every record its markers, each followed by the
// groups of that subclass. These tables say, for the records the host keeps
// as read, which subclass each group belongs to, so that a drawing read
// from R12 is saved in the later form.
namespace kelvor::cad::dxf {

// One step of a record written in its later form: a subclass marker, or the
// group read at `index`.
struct FormStep {
    const char* marker = nullptr;
    int index = -1;
};

// The steps of an entity (or of a VERTEX, ATTRIB or SEQEND that follows one)
// of `type` whose groups read from an R12 drawing have `codes`, handle and
// owner left out: the AcDbEntity marker, the groups every entity carries,
// then each subclass marker with its groups in the order read. `flags` is
// the value of its 70 group (0 when it has none): it tells a dimension's,
// a polyline's and a vertex's own subclass. Groups no subclass names go
// with the kind's main subclass. Empty for a type without a known form,
// which is kept as it is.
std::vector<FormStep> entityForm(QByteArrayView type, const std::vector<int>& codes, int flags);

// Whether a group of `code` goes with AcDbEntity, beside handle and owner.
bool isEntityCode(int code);

// The subclass of the records of a table (VPORT, VIEW, UCS, DIMSTYLE, ...),
// after AcDbSymbolTableRecord; null for a table without one.
const char* recordSubclass(QByteArrayView table);

// The subclass marker of an object of `type` (XRECORD, DICTIONARY, ...) with
// one subclass of its own; null for another type.
const char* objectSubclass(QByteArrayView type);

} // namespace kelvor::cad::dxf
