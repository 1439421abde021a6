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

} // namespace kelvor::cad
