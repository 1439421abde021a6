#include "cad/model/plot.h"

#include "cad/model/document.h"
#include "cad/model/layouts.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace kelvor::cad {

std::vector<PlotPage> Plot::pages() const
{
    std::vector<PlotPage> out;
    if (layouts_.isEmpty()) {
        out.push_back(doc_->ActiveLayout().page());
        return out;
    }
    for (const QString& name : layouts_)
        out.push_back(doc_->Layouts().Item(name).page());
    return out;
}

bool Plot::PlotToFile(const QString& path)
{
    QString file = paths::resolve(path);
    // only a name ending in a separator means a folder: a folder named as the file fails at the write
    if (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'))) {
        QDir().mkpath(file);
        file = QDir(file).filePath(QFileInfo(doc_->Name()).completeBaseName() + kPlotExtension);
    }
    std::vector<PlotPage> ps = pages();
    for (PlotPage& p : ps)
        p.file = file;
    plotToPdf(*doc_, ps, file);
    return true;
}

QString Plot::PlotToDevice()
{
    QString written;
    for (const PlotPage& p : pages())
        if (const QString f = plotPage(*doc_, p); !f.isEmpty())
            written = f;
    return written;
}

} // namespace kelvor::cad
