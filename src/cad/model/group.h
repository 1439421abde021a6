#pragma once
#include <QString>
#include <QtGlobal>
#include <vector>

namespace kelvor::cad {

class Document;
class Entity;

// A named group of the drawing's entities, kept by their handles.
class Group {
public:
    QString Name() const { return name_; }
    int Count() const;
    Entity* Item(int index) const;
    void AppendItems(const std::vector<Entity*>& entities);
    std::vector<Entity*> entities() const;
    quint64 handle = 0;
    QString description;

private:
    friend class Document;
    QString name_;
    std::vector<quint64> members_;
    Document* doc_ = nullptr;
    // The serials of the history's and of the last save's kept tables that hold its members already.
    quint64 keptIn_ = 0, keptSinceSave_ = 0;
};

} // namespace kelvor::cad
