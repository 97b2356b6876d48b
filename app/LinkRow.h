#pragma once

#include <QObject>

class Form;
class Label;

// The main window's row of link labels: Help, the web site, Donate, Products
// and Update. Labels turn bold and normal as the hover table says for where
// the pointer was reported; a click opens the link's web page, or the
// products window.
class LinkRow : public QObject {
    Q_OBJECT
public:
    enum class Link { Help, Website, Donate, Products, Update };
    // Where a move was reported: over a link (same order as Link), over the
    // background picture, or over the window's bare client area.
    enum class Place { Help, Website, Donate, Products, Update, Background, Window };

    // Finds the five labels on the window and connects them, and the moves
    // over the window and its background; the window owns the row.
    explicit LinkRow(Form& form);

    Label* label(Link link) const { return labels_[static_cast<int>(link)]; }

    // A click on link (the label's Click).
    void click(Link link);
    // A move over place (the MouseMove of that control).
    void moveOver(Place place);

private:
    Form& form_;
    Label* labels_[5] = {};
};
