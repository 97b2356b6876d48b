#pragma once

#include <QObject>

class Form;
class Label;
class PictureBox;

// The main window's row of link labels: Help, Update, the web site, Donate
// and Products. A label turns bold while the pointer is over it, by the
// hover table below; a click opens its web page, or the products window.
class LinkRow : public QObject {
    Q_OBJECT
public:
    // Finds the five labels on the window and connects them, and the moves
    // over the window and its background; the window owns the row.
    explicit LinkRow(Form& form);

    void lblHelp_Click();
    void lblUpdate_Click();
    void lblWebsite_Click();
    void lblDonate_Click();
    void lblProducts_Click();
    void lblHelp_MouseMove();
    void lblWebsite_MouseMove();
    void lblDonate_MouseMove();
    void lblProducts_MouseMove();
    void lblUpdate_MouseMove();
    void Picture1_MouseMove();
    void Form_MouseMove();

    Label* lblHelp = nullptr;
    Label* lblUpdate = nullptr;
    Label* lblWebsite = nullptr;
    Label* lblDonate = nullptr;
    Label* lblProducts = nullptr;

private:
    enum class LinkWeight { Bold, Normal, Unchanged };
    // Sets the five links' weights in the order Help, Website, Donate,
    // Products, Update.
    void setLinkWeights(LinkWeight help, LinkWeight website, LinkWeight donate, LinkWeight products,
                        LinkWeight update);

    Form& form_;
    PictureBox* Picture1 = nullptr;
};
