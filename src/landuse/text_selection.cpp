/*
 * Returns the text entities a person picks on screen in a connected drawing. connectAndPickTexts
 * first connects to a visible drawing. selectTextsOnScreen then brings the host window forward and
 * collects the pick into a scratch selection set, filtered to text.
 */
#include "landuse/text_selection.h"

#include "cad/cad.h"
#include "cad/kit/drawing_kit.h"

namespace kelvor::landuse {

std::vector<cad::Entity*> selectTextsOnScreen(cad::Application& app, cad::Document& doc)
{
    std::vector<cad::Entity*> texts;
    cad::attempt([&] {
        cad::SelectionSet& set = cad::ScratchSelectionSet(doc, QStringLiteral("text"));
        cad::attempt([&] { app.activate(app.Caption()); });
        cad::attempt([&] { app.setWindowState(3); });
        selectOnScreen(set, cad::BuildFilter({0, QStringLiteral("text")}));
        texts = set.entities();
    });
    return texts;
}

PickedTexts connectAndPickTexts(Context& ctx, bool sayWhenNone)
{
    cad::Application* app = nullptr;
    cad::Document* doc = cad::ConnectToDrawing(ctx, app, {cad::Forward::Visible});
    // With no drawing connected, an empty PickedTexts comes back and nothing is prompted.
    if (!doc)
        return {};
    PickedTexts picked{doc, selectTextsOnScreen(*app, *doc)};
    // The prompt shows only when the caller asks and nothing was picked. The document stays in the
    // result either way.
    if (picked.texts.empty() && sayWhenNone)
        cad::attempt([&] { utilityOf(*doc).Prompt(QStringLiteral("没有选择的文字")); });
    return picked;
}

} // namespace kelvor::landuse
