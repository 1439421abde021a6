/*
 * Sends layout pages to a printer or to PDF. plotPage prints a page when its device is not the PDF
 * device and the system has it; otherwise it writes a PDF at a free name beside the drawing.
 * Plot::pages takes the named layouts, or the active one when none are named. PlotToFile writes
 * all of those pages to one file, while PlotToDevice sends each page on its own. Each page is
 * reported to the document's host only after its output call returns.
 */
#include "cad/model/plot.h"

#include "cad/model/document.h"
#include "cad/model/layouts.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

namespace kelvor::cad {

namespace {

PlotDevices& devices()
{
    // Output needs the device set, so it fails here. systemHas instead reads a missing set as
    // having no printer.
    PlotDevices* d = plotDevices();
    if (!d)
        fault(fail::Failed, QStringLiteral("this program has no plot output"));
    return *d;
}

bool systemHas(const QString& device)
{
    const PlotDevices* d = plotDevices();
    if (!d)
        return false;
    // The default printer's name is checked by whether one is set, not by the printer list.
    if (device == kDefaultPrinter)
        return d->hasDefaultPrinter();
    return d->printers().contains(device);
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
    // Counts up from 1 to the first name no file holds. A drawing "site.dwg" with layout "Layout1"
    // gives "site-Layout1-1" plus kPlotExtension, then "-2" if that exists.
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

void plotToPdf(Document& doc, const std::vector<PlotPage>& pages, const QString& nativePath)
{
    devices().writePdf(doc, pages, nativePath);
    for (const PlotPage& p : pages)
        record(doc, p);
}

QString plotPage(Document& doc, PlotPage page, QString* pdf)
{
    // The PDF device, or any device the system lacks, falls through to a file.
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
    // Every page shares the one file.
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
