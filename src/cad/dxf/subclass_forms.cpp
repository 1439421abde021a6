#include "cad/dxf/subclass_forms.h"

#include <algorithm>

// The subclasses and their groups as the DXF reference of AutoCAD 2000 gives
// them, checked against what ezdxf writes for each kind. Where the two differ,
// ezdxf's placement is taken: the valign (74) of an attribute goes with
// AcDbAttribute, not with a second AcDbText.
namespace kelvor::cad::dxf {

namespace {

struct Subclass {
    const char* name;
    std::vector<int> codes; // its groups; the main subclass also takes every unlisted one
};

struct Form {
    std::vector<Subclass> subclasses;
    int main = 0; // the subclass taking unlisted groups; -1: they stay with AcDbEntity
};

bool in(const std::vector<int>& codes, int c)
{
    return std::find(codes.begin(), codes.end(), c) != codes.end();
}

// Groups of AcDbEntity that an R12 record may carry besides handle and owner.
const std::vector<int> kEntityCodes = {6, 8, 48, 60, 62, 67, 92, 284, 310, 347, 370, 390, 420, 430, 440};

const std::vector<int> kTextCodes = {10, 20, 30, 40, 1, 39, 50, 41, 51, 7, 71, 72, 11, 21, 31, 210, 220, 230};
const std::vector<int> kDimensionCodes = {280, 2,  3,  10, 20, 30, 11, 21, 31, 12, 22, 32, 70, 71,
                                                        72,  41, 42, 73, 74, 75, 1,  52, 53, 51, 210, 220, 230};

const Subclass kDimension{"AcDbDimension", kDimensionCodes};

// A dimension's own subclass follows from its type (the low bits of 70);
// its points (13 to 16), leader length and angle go there.
Form dimensionForm(int flags)
{
    switch (flags & 7) {
    case 0: return {{kDimension, {"AcDbAlignedDimension", {}}, {"AcDbRotatedDimension", {}}}, 1};
    case 1: return {{kDimension, {"AcDbAlignedDimension", {}}}, 1};
    case 2: return {{kDimension, {"AcDb2LineAngularDimension", {}}}, 1};
    case 3: return {{kDimension, {"AcDbDiametricDimension", {}}}, 1};
    case 4: return {{kDimension, {"AcDbRadialDimension", {}}}, 1};
    case 5: return {{kDimension, {"AcDb3PointAngularDimension", {}}}, 1};
    default: return {{kDimension, {"AcDbOrdinateDimension", {}}}, 1};
    }
}

Form vertexForm(int flags)
{
    if ((flags & 192) == 128)
        return {{{"AcDbFaceRecord", {}}}};
    const char* own = (flags & 32)          ? "AcDb3dPolylineVertex"
                      : (flags & 192) == 192 ? "AcDbPolyFaceMeshVertex"
                      : (flags & 64)         ? "AcDbPolygonMeshVertex"
                                             : "AcDb2dVertex";
    return {{{"AcDbVertex", {}}, {own, {}}}, 1};
}

Form polylineForm(int flags)
{
    const char* own = (flags & 64)   ? "AcDbPolyFaceMesh"
                      : (flags & 16) ? "AcDbPolygonMesh"
                      : (flags & 8)  ? "AcDb3dPolyline"
                                     : "AcDb2dPolyline";
    return {{{own, {}}}};
}

// false for a type without a known form
bool formOf(QByteArrayView type, int flags, Form& out)
{
    static const struct {
        const char* type;
        Form form;
    } fixed[] = {
        {"3DFACE", {{{"AcDbFace", {}}}}},
        {"SOLID", {{{"AcDbTrace", {}}}}},
        {"TRACE", {{{"AcDbTrace", {}}}}},
        {"SHAPE", {{{"AcDbShape", {}}}}},
        {"VIEWPORT", {{{"AcDbViewport", {}}}}},
        // the host models every other reference: one kept is an array
        {"INSERT", {{{"AcDbMInsertBlock", {}}}}},
        {"ATTDEF", {{{"AcDbText", kTextCodes}, {"AcDbAttributeDefinition", {3, 2, 70, 73, 74, 280}}}}},
        {"ATTRIB", {{{"AcDbText", kTextCodes}, {"AcDbAttribute", {2, 70, 73, 74, 280}}}}},
        {"SEQEND", {{}, -1}},
    };
    for (const auto& f : fixed)
        if (type == f.type) {
            out = f.form;
            return true;
        }
    if (type == "DIMENSION")
        out = dimensionForm(flags);
    else if (type == "VERTEX")
        out = vertexForm(flags);
    else if (type == "POLYLINE")
        out = polylineForm(flags);
    else
        return false;
    return true;
}

} // namespace

bool isEntityCode(int code)
{
    return in(kEntityCodes, code);
}

std::vector<FormStep> entityForm(QByteArrayView type, const std::vector<int>& codes, int flags)
{
    Form form;
    if (!formOf(type, flags, form))
        return {};
    auto listed = [&](int c) {
        return std::any_of(form.subclasses.begin(), form.subclasses.end(),
                           [c](const Subclass& s) { return in(s.codes, c); });
    };
    std::vector<FormStep> steps{{"AcDbEntity"}};
    for (int i = 0; i < int(codes.size()); ++i)
        if (in(kEntityCodes, codes[size_t(i)]) || (form.main < 0 && !listed(codes[size_t(i)])))
            steps.push_back({nullptr, i});
    int k = 0;
    for (const Subclass& s : form.subclasses) {
        steps.push_back({s.name});
        for (int i = 0; i < int(codes.size()); ++i) {
            const int c = codes[size_t(i)];
            if (in(s.codes, c) || (k == form.main && !in(kEntityCodes, c) && !listed(c)))
                steps.push_back({nullptr, i});
        }
        ++k;
    }
    return steps;
}

const char* recordSubclass(QByteArrayView table)
{
    static const std::pair<const char*, const char*> subclasses[] = {
        {"VPORT", "AcDbViewportTableRecord"}, {"LTYPE", "AcDbLinetypeTableRecord"},
        {"LAYER", "AcDbLayerTableRecord"},    {"STYLE", "AcDbTextStyleTableRecord"},
        {"VIEW", "AcDbViewTableRecord"},      {"UCS", "AcDbUCSTableRecord"},
        {"APPID", "AcDbRegAppTableRecord"},   {"DIMSTYLE", "AcDbDimStyleTableRecord"},
        {"BLOCK_RECORD", "AcDbBlockTableRecord"},
    };
    for (const auto& [name, subclass] : subclasses)
        if (table == name)
            return subclass;
    return nullptr;
}

const char* objectSubclass(QByteArrayView type)
{
    static const std::pair<const char*, const char*> subclasses[] = {
        {"XRECORD", "AcDbXrecord"},
        {"DICTIONARY", "AcDbDictionary"},
        {"DICTIONARYVAR", "DictionaryVariables"},
        {"GROUP", "AcDbGroup"},
        {"IMAGEDEF", "AcDbRasterImageDef"},
        {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor"},
        {"RASTERVARIABLES", "AcDbRasterVariables"},
        {"SORTENTSTABLE", "AcDbSortentsTable"},
    };
    for (const auto& [name, subclass] : subclasses)
        if (type == name)
            return subclass;
    return nullptr;
}

} // namespace kelvor::cad::dxf
