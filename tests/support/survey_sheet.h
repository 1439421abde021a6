#pragma once
// A generated survey sheet of any size, for the benchmarks and the sweep's
// pass at scale: the same density whatever its size, sites of 40 m by 40 m
// side by side, each with a building and its note, elevation points (block
// references with a height attribute), scattered short lines, a road edge,
// contour pieces, notes, points, small circles and arcs, on the layers the
// survey commands look for. Roads run one way only and contours never
// close, so open ground lies in no closed region.
#include "cad/model/document.h"

#include <memory>

namespace kelvor::test {

struct SurveySheet {
    std::unique_ptr<cad::Document> doc;
    cad::Point openGround;     // in the middle site, enclosed by nothing
    cad::Point insideBuilding; // in the middle site's building
};

// What the sheet's texts and features carry: by default Chinese notes and
// no extended data; Plain writes every note in ASCII; Chinese also gives
// every polyline its feature code in extended data, as CASS sheets have.
enum class SheetTexts { Default, Plain, Chinese };

// Exactly `entities` entities in model space (the last site may be cut short).
SurveySheet surveySheet(int entities, SheetTexts texts = SheetTexts::Default);

} // namespace kelvor::test
