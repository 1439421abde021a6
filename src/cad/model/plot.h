#pragma once
#include "cad/model/plot_devices.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvor::cad {

class Document;

// Plots a drawing's layouts, each as its settings say.
class Plot {
public:
    explicit Plot(Document* doc)
        : doc_(doc)
    {
    }
    // The layouts the next plot covers; empty: the active layout.
    void SetLayoutsToPlot(const QStringList& names) { layouts_ = names; }
    // One PDF page per layout in one file (a folder path gets
    // "<drawing>.pdf" inside it).
    bool PlotToFile(const QString& path);
    // Every layout on its own device; see plotPage.
    QString PlotToDevice();

private:
    std::vector<PlotPage> pages() const;
    Document* doc_;
    QStringList layouts_;
};

// Plots one page on its device: a system printer, or for a name the system
// lacks (and the PDF device) a new PDF file beside the drawing,
// "<drawing>-<layout>-<n>.pdf", whose path comes back ("" when printed).
// `pdf` (when given) gets that path before the file is written, so a write
// that fails can be named.
QString plotPage(Document& doc, PlotPage page, QString* pdf = nullptr);
// Writes the pages to one PDF file (atomically) and tells the drawing's
// host of each; fails without plot output.
void plotToPdf(Document& doc, const std::vector<PlotPage>& pages, const QString& nativePath);

} // namespace kelvor::cad
