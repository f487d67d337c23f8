#pragma once
// The side menu as the layout reads it: its folded width and the width it
// has now. Until the menu is created at the first activation a stand-in of
// fixed width takes its place.

#include "app/shell/my_menu_item_list.h"

class ISideMenu {
public:
  virtual ~ISideMenu() = default;
  virtual float foldedWidth() const = 0;
  // The width it has now (folded or unfolded).
  virtual float currentWidth() const = 0;
  virtual float unfoldedWidth() const = 0;
};

class TFixedSideMenu : public ISideMenu {
public:
  explicit TFixedSideMenu(float width = 61) : width(width) {}
  float foldedWidth() const override { return width; }
  float currentWidth() const override { return width; }
  float unfoldedWidth() const override { return width; }

private:
  float width;
};

// The real menu once it exists, the stand-in's width before.
class TSideMenuLink : public ISideMenu {
public:
  void attach(const TMyMenuItemList* list) { menu = list; }
  float foldedWidth() const override {
    return menu ? menu->getFoldWidth() : standIn.foldedWidth();
  }
  float currentWidth() const override {
    return menu ? menu->getCurrentWidth() : standIn.currentWidth();
  }
  float unfoldedWidth() const override {
    return menu ? menu->getUnfoldWidth() : standIn.unfoldedWidth();
  }

private:
  const TMyMenuItemList* menu = nullptr;
  TFixedSideMenu standIn;
};
