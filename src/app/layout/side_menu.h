#pragma once
// The side menu as the layout reads it. Until the menu itself arrives a
// stand-in of fixed width takes its place, folded and unfolded alike.

class ISideMenu {
public:
  virtual ~ISideMenu() = default;
  virtual float foldedWidth() const = 0;
  // The width it has now (folded or unfolded).
  virtual float currentWidth() const = 0;
};

class TFixedSideMenu : public ISideMenu {
public:
  explicit TFixedSideMenu(float width = 61) : width(width) {}
  float foldedWidth() const override { return width; }
  float currentWidth() const override { return width; }

private:
  float width;
};
