#pragma once

namespace quillet {

// The About box's icon travelling up and down its column, one step per timer tick. Positions are
// twips in single precision, as the icon's top is kept.
class IconBounce
{
public:
    static constexpr float Highest = 500.0f;
    static constexpr float Lowest = 4750.0f;
    static constexpr float Step = 10.0f;

    float top() const { return m_top; }
    bool movingDown() const { return m_movingDown; }

    // One step in the current direction; turns once the step reaches an end of the column.
    void tick();

private:
    float m_top = Highest;
    bool m_movingDown = true;
};

} // namespace quillet
