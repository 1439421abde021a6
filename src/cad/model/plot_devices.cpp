#include "cad/model/plot_devices.h"

#include "cad/model/document.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace kelvor::cad {

namespace {

PlotDevices* gDevices = nullptr;

PlotDevices& devices()
{
    if (!gDevices)
        fault(fail::Failed, QStringLiteral("this program has no plot output"));
    return *gDevices;
}

bool systemHas(const QString& device)
{
    if (!gDevices)
        return false;
    if (device == kDefaultPrinter)
        return gDevices->hasDefaultPrinter();
    return gDevices->printers().contains(device);
}

// A free name beside the drawing (or in the program's folder for a drawing
// never saved).
QString besideDrawing(Document& doc, const QString& layout)
{
    // Path() is as the program names it ("D:\\" for a drive's root)
    QString folder = paths::resolve(doc.Path());
    if (folder.isEmpty())
        folder = paths::programDir();
    const QString base = QFileInfo(doc.Name()).completeBaseName() + QLatin1Char('-') + layout;
    for (int n = 1;; ++n) {
        const QString f = QDir(folder).filePath(base + QStringLiteral("-%1").arg(n) + kPlotExtension);
        if (!QFileInfo::exists(f))
            return f;
    }
}

void record(Document& doc, const PlotPage& page)
{
    if (DocumentHost* host = doc.host())
        host->plotted(doc, page);
}

} // namespace

void setPlotDevices(PlotDevices* d)
{
    gDevices = d;
}

PlotDevices* plotDevices()
{
    return gDevices;
}

QStringList plotDeviceNames()
{
    QStringList names = gDevices ? gDevices->printers() : QStringList();
    names.removeAll(kDefaultPrinter);
    names.prepend(kDefaultPrinter);
    names.append(kPdfDevice);
    return names;
}

void plotToPdf(Document& doc, const std::vector<PlotPage>& pages, const QString& nativePath)
{
    devices().writePdf(doc, pages, nativePath);
    for (const PlotPage& p : pages)
        record(doc, p);
}

QString plotPage(Document& doc, PlotPage page, QString* pdf)
{
    if (page.device != kPdfDevice && systemHas(page.device)) {
        devices().print(doc, page);
        record(doc, page);
        return {};
    }
    page.file = besideDrawing(doc, page.layout);
    if (pdf)
        *pdf = page.file;
    plotToPdf(doc, {page}, page.file);
    return page.file;
}

} // namespace kelvor::cad
