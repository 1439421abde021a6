#pragma once
#include "cad/model/selection.h"

#include <QString>
#include <vector>

namespace kelvor::cad {

class Document;
class Entity;

// Selection modes of Select and SelectByPolygon, numbered as the automation
// interface numbers them.
enum SelectMode {
    SelectWindow = 0, SelectCrossing = 1, SelectFence = 2, SelectPrevious = 3, SelectLast = 4, SelectAll = 5,
    SelectWindowPolygon = 6, SelectCrossingPolygon = 7
};

// A named selection set. All and geometric selections add in creation
// order, on-screen selections in pick order; an entity is held once.
class SelectionSet {
public:
    QString Name() const { return name_; }
    Document& document() const { return *doc_; }
    int Count() const;
    Entity* Item(int index) const; // fails NotFound
    std::vector<Entity*> entities() const;
    void Clear();
    void Delete(); // removes the set from the document; the object dies
    void AddItems(const std::vector<Entity*>& entities);
    void RemoveItems(const std::vector<Entity*>& entities);
    void Erase(); // deletes every member from the drawing
    void Highlight(bool on);

    // Window and crossing take two corners; all ignores them.
    void Select(int mode, const Point& corner1 = {}, const Point& corner2 = {},
                const SelectionFilter& filter = {});
    // Flat x, y, z list; the polygon closes from the last point to the first.
    void SelectByPolygon(int mode, const std::vector<double>& points, const SelectionFilter& filter = {});

    explicit SelectionSet(Document* doc, const QString& name)
        : doc_(doc)
        , name_(name)
    {
    }

private:
    void take(const std::vector<Entity*>& found);
    Document* doc_;
    QString name_;
    std::vector<quint64> members_;
};

// The entity a pick at p finds, reach drawing units around it (a text or
// MTEXT anywhere in its box): the newest, drawn on top; null on empty space.
Entity* entityAt(Document& doc, const Point& p, double reach);

} // namespace kelvor::cad
