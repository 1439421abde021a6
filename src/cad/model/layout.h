#pragma once
#include "cad/model/plot_devices.h"

#include <QString>
#include <QStringList>

namespace kelvor::cad {

class Block;
class Document;

// A layout and its plot settings. Plot types as the automation interface
// numbers them (0 display, 1 extents, 2 limits, 3 view, 4 window, 5 layout).
class Layout {
public:
    Layout(Document* doc, const QString& name, Block* block, int tab);
    QString Name() const { return name_; }
    int TabOrder() const { return tab_; }
    Block& block() const { return *block_; }
    QString ConfigName() const { return device_; }
    void setConfigName(const QString& device); // fails NotFound unless GetPlotDeviceNames has it
    int PlotType() const { return plotType_; }
    void setPlotType(int type);                 // fails outside 0 .. 5
    int StandardScale() const { return standardScale_; }
    void setStandardScale(int scale);           // 0 fits the paper; 16 is 1:1
    void SetWindowToPlot(const Pt2& lowerLeft, const Pt2& upperRight);
    Box window() const { return window_; }
    void RefreshPlotDeviceInfo();
    QStringList GetPlotDeviceNames() const;
    bool landscape = false;
    // The page this layout plots now.
    PlotPage page() const;

private:
    Document* doc_;
    QString name_;
    Block* block_;
    int tab_ = 0;
    QString device_;
    int plotType_ = 1, standardScale_ = 0;
    Box window_;
    mutable QStringList devices_;
};

} // namespace kelvor::cad
