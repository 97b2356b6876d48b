#include "LinkRow.h"

#include "Form.h"
#include "Label.h"
#include "PictureBox.h"
#include "Shell.h"
#include "StepGuard.h"
#include "WebAddresses.h"
#include "frmProducts.h"

#include <QPointF>
#include <utility>

LinkRow::LinkRow(Form& form) : QObject(&form), form_(form)
{
    lblHelp = form_.control<Label>("lblHelp");
    lblUpdate = form_.control<Label>("lblUpdate");
    lblWebsite = form_.control<Label>("lblWebsite");
    lblDonate = form_.control<Label>("lblDonate");
    lblProducts = form_.control<Label>("lblProducts");
    Picture1 = form_.control<PictureBox>("Picture1");
    // The window reports moves over its bare client area too.
    form_.setMouseTracking(true);
    connect(&form_, &Form::MouseMove, this, &LinkRow::Form_MouseMove);

    connect(lblHelp, &Label::Click, this, &LinkRow::lblHelp_Click);
    connect(lblUpdate, &Label::Click, this, &LinkRow::lblUpdate_Click);
    connect(lblWebsite, &Label::Click, this, &LinkRow::lblWebsite_Click);
    connect(lblDonate, &Label::Click, this, &LinkRow::lblDonate_Click);
    connect(lblProducts, &Label::Click, this, &LinkRow::lblProducts_Click);
    connect(lblHelp, &Label::MouseMove, this, &LinkRow::lblHelp_MouseMove);
    connect(lblWebsite, &Label::MouseMove, this, &LinkRow::lblWebsite_MouseMove);
    connect(lblDonate, &Label::MouseMove, this, &LinkRow::lblDonate_MouseMove);
    connect(lblProducts, &Label::MouseMove, this, &LinkRow::lblProducts_MouseMove);
    connect(lblUpdate, &Label::MouseMove, this, &LinkRow::lblUpdate_MouseMove);
    // Picture1 also passes on moves that a control inside it let through;
    // only those over its own bare surface are its MouseMove.
    connect(Picture1, &PictureBox::MouseMove, this, [this](int, int, double x, double y) {
        if (!Picture1->childAt(QPointF(x, y).toPoint()))
            Picture1_MouseMove();
    });
}

void LinkRow::setLinkWeights(LinkWeight help, LinkWeight website, LinkWeight donate, LinkWeight products,
                             LinkWeight update)
{
    Form::HandlerScope scope(&form_);
    HandlerSteps steps([this] { return !form_.isUnloaded(); });
    const std::pair<Label* LinkRow::*, LinkWeight> rows[] = {
        {&LinkRow::lblHelp, help},         {&LinkRow::lblWebsite, website}, {&LinkRow::lblDonate, donate},
        {&LinkRow::lblProducts, products}, {&LinkRow::lblUpdate, update},
    };
    for (const auto& row : rows)
        if (row.second != LinkWeight::Unchanged)
            steps([&] { (this->*row.first)->setFontBold(row.second == LinkWeight::Bold); });
}

void LinkRow::lblHelp_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Bold, Normal, Normal, Normal, Normal);
}

void LinkRow::lblWebsite_MouseMove()
{
    // Update keeps its weight: a fast move from Update leaves both bold.
    using enum LinkWeight;
    setLinkWeights(Normal, Bold, Normal, Normal, Unchanged);
}

void LinkRow::lblDonate_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Bold, Normal, Normal);
}

void LinkRow::lblProducts_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Normal, Bold, Normal);
}

void LinkRow::lblUpdate_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Normal, Normal, Bold);
}

void LinkRow::Picture1_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Normal, Normal, Normal);
}

void LinkRow::Form_MouseMove()
{
    using enum LinkWeight;
    setLinkWeights(Normal, Normal, Normal, Normal, Unchanged);
}

void LinkRow::lblHelp_Click()
{
    Form::HandlerScope scope(&form_);
    runSteps([&] { OpenWebPage(webAddresses().helpPage); });
}

void LinkRow::lblUpdate_Click()
{
    Form::HandlerScope scope(&form_);
    runSteps([&] { OpenWebPage(webAddresses().downloadPage); });
}

void LinkRow::lblWebsite_Click()
{
    Form::HandlerScope scope(&form_);
    runSteps([&] { OpenWebPage(webAddresses().homePage); });
}

void LinkRow::lblDonate_Click()
{
    Form::HandlerScope scope(&form_);
    runSteps([&] { OpenWebPage(webAddresses().donationPage()); });
}

void LinkRow::lblProducts_Click()
{
    Form::HandlerScope scope(&form_);
    runSteps([&] { frmProducts::Default().Show(); });
}
