// kelvor-survey-sheet ENTITIES FILE.dxf [plain|chinese]: writes a generated
// survey sheet (of ASCII notes only, or of Chinese notes and feature codes
// in extended data), then opens and saves it once and prints how long each
// took (the sweep's pass at scale holds every run to a multiple of that).
#include "survey_sheet.h"

#include "cad/dxf/dxf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

using namespace kelvor;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const int entities = args.size() == 3 || args.size() == 4 ? args[1].toInt(&ok) : 0;
    const QString variant = args.value(3);
    if (!ok || entities < 0 || !(variant.isEmpty() || variant == QLatin1String("plain") || variant == QLatin1String("chinese"))) {
        std::fprintf(stderr, "usage: kelvor-survey-sheet ENTITIES FILE.dxf [plain|chinese]\n");
        return 2;
    }
    const test::SheetTexts texts = variant == QLatin1String("plain")     ? test::SheetTexts::Plain
                                   : variant == QLatin1String("chinese") ? test::SheetTexts::Chinese
                                                                         : test::SheetTexts::Default;
    const QString path = args[2];
    try {
        cad::writeDxf(*test::surveySheet(entities, texts).doc, path);
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<cad::Document> doc = cad::readDxf(path);
        const double open = clock.nsecsElapsed() / 1e9;
        clock.restart();
        const QString copy = path + QStringLiteral(".saved.dxf");
        cad::writeDxf(*doc, copy);
        const double save = clock.nsecsElapsed() / 1e9;
        QFile::remove(copy);
        std::printf("%d entities: open %.3f s, save %.3f s\n", entities, open, save);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvor-survey-sheet: %s\n", e.what());
        return 1;
    }
    return 0;
}
