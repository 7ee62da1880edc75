#pragma once
// What the pages of frmwhere (frm_where_order.cpp, frm_where_restrict.cpp) and its frame
// (frm_where.cpp) share: the logical paths of the pages' captions and the drawing helpers.

#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <string>
#include <vector>

#include "definition/wizard.h"
#include "frame/forms/controls.h"
#include "frame/forms/qt_text.h"
#include "frame/rows.h"

namespace velk::definition::forms::where {

using frame::forms::FromQt;
using frame::forms::ToQt;
using frame::forms::ToQtCaption;

inline constexpr const char* kRestrict = "FrmWhere.PageFrame1.PgeRestrict.";
inline constexpr const char* kOrder = "FrmWhere.PageFrame1.PgeOrdby.";

inline QString Caption(const Wizard& w, const std::string& path) {
  return ToQtCaption(WizardProperty(w, path + ".Caption"));
}

// The instruction text a binding names ("tblsctxt.restricttxt_e").
inline QString Bound(Wizard& w, const std::string& binding) {
  const size_t dot = binding.find('.');
  if (dot == std::string::npos) return {};
  engine::WorkArea* a = w.p.session.Find(binding.substr(0, dot));
  if (a == nullptr) return {};
  const uint32_t was = a->Eof() ? 0 : a->Recno();
  a->GoTop();
  QString text = a->Eof() ? QString() : ToQt(frame::TextOf(*a, binding.substr(dot + 1)));
  if (was != 0) a->Go(was);
  return text;
}

// A box already holding `items` keeps them (its open list and the row the user is picking in it
// with them); only its current item follows.
inline void Fill(QComboBox* box, const std::vector<std::string>& items, int item) {
  bool same = box->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < box->count(); ++i) {
    same = box->itemText(i) == ToQt(items[static_cast<size_t>(i)]);
  }
  if (!same) {
    box->clear();
    for (const std::string& s : items) box->addItem(ToQt(s));
  }
  if (item >= 0 && item < box->count() && box->currentIndex() != item) box->setCurrentIndex(item);
}

inline QPushButton* Button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  return b;
}

}  // namespace velk::definition::forms::where
