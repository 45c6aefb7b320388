// gfx: the play-field sprite sheet, 32-pixel frames, 8 x 4.
//  0 platform block      1-4 insect wing beats   6 gate   7 gate lit
//  8-11 shots / flames   12 frog facing viewer   18-21 frog walking (18 stands)
//  23 frog caught at a gate   24 frog struck   25 round glow
// Blocks, insects, gates and flames are drawn in light neutral tones: the
// game tints them with changing colours, and a tint multiplies.
#include "assets.h"

namespace ag {

namespace {

// Builds the sprite frames by painting shapes in order, later fills covering earlier ones. Each
// drawing function returns its own 32 x 32 canvas, and makeSprites puts these into numbered slots
// of one sheet. Most figures unite their parts into a silhouette, fill a slightly grown copy as
// the outline, then paint the parts over it. The side-view frogs share one function steered by a
// SidePose, while the glow is computed pixel by pixel. The random burst uses a fixed seed, so it
// comes out the same on each run.
const RGBA kLine = rgb(18, 44, 24);
const RGBA kSkinTop = rgb(150, 226, 92);
const RGBA kSkinLow = rgb(62, 160, 66);
const RGBA kBelly = rgb(238, 240, 188);
const RGBA kEyeW = rgb(255, 255, 250);
const RGBA kPupil = rgb(16, 18, 24);

// Returns a fill that depends on y alone: top at y0 and above, bot at y1 and below. With 6 and 30,
// y = 18 is the halfway mix. The values are captured by copy because the function outlives this
// call; y0 and y1 must differ.
std::function<RGBA(float, float)> vgrad(RGBA top, RGBA bot, float y0, float y1) {
    return [=](float, float y) { return mix(top, bot, clamp01((y - y0) / (y1 - y0))); };
}

// The pupil's radius is 0.55 r, so the look offset must stay within 0.45 r to keep it inside the
// white. For r = 3.5 that is about 1.57 pixels.
void eye(Canvas &c, float x, float y, float r, float lookX, float lookY) {
    c.fill(circle(x, y, r), kEyeW);
    c.fill(circle(x + lookX, y + lookY, r * 0.55f), kPupil);
    c.fill(circle(x + lookX - r * 0.25f, y + lookY - r * 0.3f, r * 0.22f), rgb(255, 255, 255));
}

void crossEye(Canvas &c, float x, float y, float r) {
    c.fill(circle(x, y, r), kEyeW);
    // The strokes end about 0.78 r from the centre, so with r = 3.2 and their 0.55 half-width they
    // stay inside the white.
    float k = r * 0.55f;
    c.fill(capsule(x - k, y - k, x + k, y + k, 0.55f), kPupil);
    c.fill(capsule(x - k, y + k, x + k, y - k, 0.55f), kPupil);
}

// Frog seen from the front.
Canvas frogFront() {
    Canvas c(32, 32);
    SDF legL = ellipse(7.5f, 25.5f, 6, 5), legR = ellipse(24.5f, 25.5f, 6, 5);
    SDF body = ellipse(16, 21.5f, 10.5f, 8.5f);
    SDF bumpL = circle(10, 10.5f, 5), bumpR = circle(22, 10.5f, 5);
    SDF feet = unite(ellipse(10.5f, 29.8f, 3.4f, 1.7f), ellipse(21.5f, 29.8f, 3.4f, 1.7f));
    SDF all = unite(unite(unite(legL, legR), unite(body, feet)), unite(bumpL, bumpR));
    auto skin = vgrad(kSkinTop, kSkinLow, 6, 30);
    // Growing the united silhouette, not each part, draws one outline round the whole frog with no
    // dark seams where parts meet. It must come first, as the fills below cover its inside.
    c.fill(offset(all, 1.2f), kLine);
    c.fill(unite(legL, legR), vgrad(rgb(110, 200, 80), rgb(48, 130, 54), 20, 31));
    c.fill(unite(unite(body, bumpL), bumpR), skin);
    c.fill(ellipse(16, 25, 6.5f, 4.6f), kBelly);
    c.fill(feet, rgb(96, 190, 76));
    c.fill(capsule(10.5f, 28.5f, 10.5f, 31, 0.4f), withA(kLine, 0.5f));
    c.fill(capsule(21.5f, 28.5f, 21.5f, 31, 0.4f), withA(kLine, 0.5f));
    // The look offsets have opposite signs, so both pupils turn slightly towards the middle.
    eye(c, 10, 10.3f, 3.5f, 0.6f, 0.5f);
    eye(c, 22, 10.3f, 3.5f, -0.6f, 0.5f);
    c.fill(arc(16, 15.5f, 5.2f, 2.6f, 20, 160, 0.6f), kLine);
    c.fill(ellipse(8.2f, 17.5f, 1.8f, 1.1f), rgb(255, 140, 150, 0.7f));
    c.fill(ellipse(23.8f, 17.5f, 1.8f, 1.1f), rgb(255, 140, 150, 0.7f));
    c.fill(ellipse(13, 14.5f, 4, 1.6f), rgb(255, 255, 255, 0.18f));
    return c;
}

// Lift moves the body, head and eye bump together; squash and tilt act on the body ellipse alone.
// Thigh, foot and hand are absolute frame coordinates, so a changed lift needs matching limb
// positions or the legs come apart from the body. The segments are stored as x1, y1, x2, y2.
struct SidePose {
    float lift;      // body raised by this many pixels
    float squash;    // body height factor
    float tilt;      // body rotation, degrees (nose up is negative)
    float thigh[2];  // thigh centre
    float foot[4];   // back foot segment
    float hand[4];   // front leg segment
};

// Frog in profile, facing right. Feet touch row 31 when standing.
Canvas frogSide(const SidePose &p, int mood) {  // mood 0 normal, 1 caught, 2 struck
    Canvas c(32, 32);
    // y grows downwards, so a positive lift lowers the number: the spring pose with lift 4 puts
    // the body centre at 17.5. Head, face and shading are placed relative to by and follow it.
    float by = 21.5f - p.lift;
    SDF body = rotated(ellipse(15, by, 10.5f, 7.0f * p.squash), 15, by, p.tilt);
    SDF head = circle(22, by - 4.5f, 6.2f);
    SDF bump = circle(20.5f, by - 9.5f, 4.4f);
    SDF thigh = ellipse(p.thigh[0], p.thigh[1], 6, 4.5f);
    SDF foot = capsule(p.foot[0], p.foot[1], p.foot[2], p.foot[3], 1.7f);
    SDF hand = capsule(p.hand[0], p.hand[1], p.hand[2], p.hand[3], 1.5f);
    SDF all = unite(unite(unite(body, head), unite(bump, thigh)), unite(foot, hand));
    RGBA top = kSkinTop, low = kSkinLow, line = kLine, belly = kBelly;
    if (mood == 2) {  // singed
        top = rgb(120, 130, 96); low = rgb(58, 70, 54); belly = rgb(170, 160, 130); line = rgb(20, 20, 20);
    }
    c.fill(offset(all, 1.2f), line);
    c.fill(unite(foot, hand), mix(top, low, 0.5f));
    // The gradient is tied to by, so the shading travels with the body instead of sliding over it
    // as the frog hops.
    c.fill(unite(unite(body, head), bump), vgrad(top, low, by - 12, by + 8));
    // The belly ellipse is larger than the area it should colour, so it is clipped to body and
    // head to keep it from spilling over the outline.
    c.fill(intersect(unite(body, head), ellipse(19, by + 5, 9, 4.2f)), belly);
    c.fill(thigh, vgrad(mix(top, low, 0.3f), low, p.thigh[1] - 5, p.thigh[1] + 5));
    c.fill(arc(p.thigh[0] + 0.5f, p.thigh[1] + 0.5f, 4, 3, 200, 330, 0.5f), withA(line, 0.5f));
    if (mood == 0) {
        eye(c, 21.2f, by - 10, 3.2f, 1.1f, 0.3f);
        c.fill(arc(22.5f, by - 3.5f, 5.2f, 2.5f, 20, 110, 0.55f), line);
        c.fill(ellipse(24.5f, by - 1.5f, 1.4f, 0.9f), rgb(255, 140, 150, 0.7f));
    } else if (mood == 1) {
        eye(c, 21.2f, by - 10, 3.4f, 0.0f, -0.6f);
        c.fill(ellipse(26, by - 2.5f, 1.8f, 1.6f), line);  // open mouth
    } else {
        crossEye(c, 21.2f, by - 10, 3.2f);
        // The tongue goes down before the mouth line, so the line crosses over its root.
        c.fill(capsule(25.5f, by - 2, 27.5f, by + 1.5f, 1.0f), rgb(240, 110, 130));  // tongue out
        c.fill(arc(22.5f, by - 3.5f, 5.2f, 2.5f, 20, 110, 0.55f), line);
    }
    c.fill(ellipse(16, by - 4, 5, 1.8f), rgb(255, 255, 255, mood == 2 ? 0.08f : 0.18f));
    return c;
}

Canvas frogCaught() {
    // Pressed against the gate: limbs flung wide, shocked, with zap marks.
    Canvas c(32, 32);
    SDF body = ellipse(16, 18, 8, 8.5f);
    SDF bumpL = circle(11.5f, 9.5f, 4.4f), bumpR = circle(20.5f, 9.5f, 4.4f);
    SDF arms = unite(capsule(9, 17, 3, 11, 1.6f), capsule(23, 17, 29, 11, 1.6f));
    SDF legs = unite(capsule(11, 23, 4, 29.5f, 1.8f), capsule(21, 23, 28, 29.5f, 1.8f));
    SDF paws = unite(unite(circle(2.8f, 10.5f, 2), circle(29.2f, 10.5f, 2)), unite(circle(3.5f, 30, 2.2f), circle(28.5f, 30, 2.2f)));
    SDF all = unite(unite(unite(body, bumpL), unite(bumpR, arms)), unite(legs, paws));
    c.fill(offset(all, 1.2f), kLine);
    // Limbs are filled before the body so that the body covers their inner ends and hides the
    // joints.
    c.fill(unite(unite(arms, legs), paws), rgb(90, 180, 74));
    c.fill(unite(unite(body, bumpL), bumpR), vgrad(kSkinTop, kSkinLow, 5, 27));
    c.fill(ellipse(16, 21, 5, 4.5f), kBelly);
    eye(c, 11.5f, 9.3f, 3.3f, 0, 0);
    eye(c, 20.5f, 9.3f, 3.3f, 0, 0);
    c.fill(ellipse(16, 15.5f, 2.2f, 1.8f), kLine);
    RGBA zap = rgb(255, 255, 170);
    // Points are listed as x, y pairs. The next mark is this one mirrored by 32 - x: 1 becomes 31
    // and 5.5 becomes 26.5.
    c.fill(polyline({1, 3, 4, 5.5f, 2.5f, 7, 5.5f, 8.5f}, 0.55f), zap);
    c.fill(polyline({31, 3, 28, 5.5f, 29.5f, 7, 26.5f, 8.5f}, 0.55f), zap);
    c.fill(polyline({14, 0.5f, 15.5f, 2.5f, 16.5f, 1, 18, 3}, 0.5f), zap);
    return c;
}

Canvas block() {
    Canvas c(32, 32);
    SDF slab = box(16, 16, 15.6f, 15.6f, 3.5f);
    c.fill(slab, rgb(70, 72, 80));
    // The face sits 0.8 above the slab's centre and is smaller, leaving a dark rim of 0.6 at the
    // top and 2.2 at the bottom, which reads as thickness.
    c.fill(box(16, 15.2f, 14.4f, 14.2f, 2.8f), vgrad(rgb(250, 250, 250), rgb(160, 162, 170), 1, 30));
    c.fill(box(16, 3.2f, 12.8f, 1.3f, 1.2f), rgb(255, 255, 255, 0.9f));  // lit top edge
    c.fill(box(16, 21.5f, 13, 0.6f), rgb(120, 122, 130, 0.6f));              // course line
    c.fill(box(9, 11.5f, 0.6f, 7.5f), rgb(120, 122, 130, 0.45f));
    c.fill(box(23, 26, 0.6f, 3.8f), rgb(120, 122, 130, 0.45f));
    // Only the first element names the pair type; the bare braces after it are converted to match.
    for (auto p : {std::pair<float, float>{5.5f, 6.5f}, {26.5f, 6.5f}, {5.5f, 26.5f}, {26.5f, 26.5f}}) {
        c.fill(circle(p.first, p.second, 1.5f), rgb(110, 112, 120));
        c.fill(circle(p.first - 0.4f, p.second - 0.4f, 0.7f), rgb(255, 255, 255, 0.8f));
    }
    return c;
}

// With blur off, one wing pair is painted over the body. With blur on, two fainter pairs go
// beneath it, 18 degrees either side of wingDeg: -10 gives -28 and 8.
Canvas insect(float wingDeg, bool blur) {
    // Firefly from above: wings sweep about the thorax; a glowing tail.
    Canvas c(32, 32);
    RGBA line = rgb(60, 60, 70);
    c.glow(ellipse(16, 23, 3.5f, 4.5f), rgb(255, 255, 235, 0.55f), 6);
    auto wing = [&](float side, float deg, float alpha) {
        float ax = 16 + side * 2.5f, ay = 14;
        // side is -1 or 1 and flips both the hinge offset and the angle, so the two wings stay
        // mirror images. Rotation is about the hinge at ax, ay, not the wing's centre.
        SDF w = rotated(ellipse(ax + side * 7, ay, 7.5f, 3.3f), ax, ay, side * deg);
        c.fill(offset(w, 0.8f), rgb(90, 100, 120, 0.5f * alpha));
        c.fill(w, rgb(235, 245, 255, 0.6f * alpha));
        c.fill(rotated(capsule(ax + side * 2, ay, ax + side * 11, ay, 0.35f), ax, ay, side * deg), rgb(255, 255, 255, 0.6f * alpha));
    };
    if (blur) {
        wing(-1, wingDeg - 18, 0.45f); wing(1, wingDeg - 18, 0.45f);
        wing(-1, wingDeg + 18, 0.45f); wing(1, wingDeg + 18, 0.45f);
    }
    SDF legs = unite(unite(capsule(13, 15, 9, 18.5f, 0.5f), capsule(19, 15, 23, 18.5f, 0.5f)),
                     unite(capsule(13, 17, 10, 22, 0.5f), capsule(19, 17, 22, 22, 0.5f)));
    c.fill(legs, line);
    SDF antennae = unite(arc(12.5f, 6, 2.5f, 3.5f, 0, -120, 0.5f), arc(19.5f, 6, 2.5f, 3.5f, 180, 300, 0.5f));
    c.fill(antennae, line);
    SDF head = circle(16, 9.5f, 3.3f), thorax = ellipse(16, 14.5f, 3.8f, 3.2f), tail = ellipse(16, 22.5f, 4.2f, 6.0f);
    c.fill(offset(unite(unite(head, thorax), tail), 1.0f), line);
    c.fill(tail, vgrad(rgb(200, 200, 205), rgb(255, 255, 255), 17, 28));
    // The bands are wider than the tail and clipped to it, so their ends follow its curve.
    c.fill(intersect(tail, box(16, 19.2f, 6, 0.9f)), rgb(110, 110, 120));
    c.fill(intersect(tail, box(16, 22.2f, 6, 0.8f)), rgb(150, 150, 160, 0.8f));
    c.fill(thorax, vgrad(rgb(190, 190, 200), rgb(130, 130, 140), 11, 18));
    c.fill(head, rgb(150, 150, 160));
    c.fill(circle(14.3f, 8.7f, 1.3f), rgb(20, 20, 30));
    c.fill(circle(17.7f, 8.7f, 1.3f), rgb(20, 20, 30));
    c.fill(circle(14.0f, 8.3f, 0.45f), rgb(255, 255, 255));
    c.fill(circle(17.4f, 8.3f, 0.45f), rgb(255, 255, 255));
    if (!blur) { wing(-1, wingDeg, 1); wing(1, wingDeg, 1); }
    c.fill(ellipse(16, 25, 2.6f, 3), rgb(255, 255, 240, 0.9f));
    return c;
}

// The gate sits at the left edge of a row; the game mirrors it for the right.
Canvas gate(bool lit) {
    Canvas c(32, 32);
    SDF frame = box(16, 16, 15, 15.5f, 2);
    // A rectangle and a circle make the round-topped doorway: 16 wide, with its top at y = 4.
    // Subtracting it from the frame leaves the stone, which later clips the mortar lines.
    SDF opening = unite(box(16, 20, 8, 11.5f), circle(16, 12, 8));
    SDF arch = subtract(frame, opening);
    c.fill(offset(frame, 0.8f), rgb(40, 40, 50));
    if (lit) {
        c.fill(opening, [](float x, float y) {
            // Scaling y by 0.8 stretches the light into an upright oval: the outer colour is
            // reached 12 pixels sideways from the centre but 15 pixels up or down.
            float d = std::hypot(x - 16, (y - 18) * 0.8f) / 12.f;
            return mix(rgb(255, 255, 255), rgb(255, 230, 150), clamp01(d));
        });
    } else {
        c.fill(opening, vgrad(rgb(20, 18, 30), rgb(60, 56, 70), 4, 31));
    }
    // Stone courses on the frame.
    c.fill(arch, vgrad(rgb(236, 236, 242), rgb(168, 168, 180), 0, 32));
    RGBA mortar = rgb(110, 110, 122, 0.8f);
    for (float y : {8.f, 15.f, 22.f}) {
        c.fill(intersect(arch, box(3.5f, y, 3, 0.45f)), mortar);
        c.fill(intersect(arch, box(28.5f, y, 3, 0.45f)), mortar);
    }
    // Joints between the arch stones, in degrees with y pointing down, so negative angles lie
    // above the centre. They radiate from 16, 12, the centre of the doorway's circle; moving one
    // means moving the other.
    for (float a : {-150.f, -115.f, -65.f, -30.f}) {
        float r = a * 3.14159265f / 180.f;
        c.fill(intersect(arch, capsule(16 + 8 * std::cos(r), 12 + 8 * std::sin(r), 16 + 15 * std::cos(r), 12 + 15 * std::sin(r), 0.45f)), mortar);
    }
    c.fill(intersect(arch, box(16, 1.8f, 13, 0.8f)), rgb(255, 255, 255, 0.7f));
    // Bars.
    RGBA bar = lit ? rgb(120, 100, 80) : rgb(90, 92, 108);
    for (float x : {11.f, 16.f, 21.f}) {
        // The bars are longer than the doorway is tall at the sides, so the intersection cuts them
        // to the arch.
        SDF b = intersect(box(x, 18, 1.1f, 14), opening);
        c.fill(b, bar);
        c.fill(intersect(box(x - 0.4f, 18, 0.35f, 14), opening), rgb(255, 255, 255, lit ? 0.35f : 0.5f));
    }
    c.fill(intersect(box(16, 17, 9, 0.9f), opening), bar);
    if (lit) {
        // Added after the bars so that the light spills over them as well.
        c.glow(opening, rgb(255, 250, 210, 0.35f), 3);
        for (auto p : {std::pair<float, float>{16, 22}, {13.5f, 12}, {18.5f, 27}}) c.fill(circle(p.first, p.second, 1.3f), rgb(255, 255, 255));
    }
    return c;
}

Canvas flame(int kind) {
    Canvas c(32, 32);
    SDF shape;
    switch (kind) {
    case 0:  // teardrop fireball, tail up
        shape = unite(circle(16, 19, 7.5f), polygon({10, 16, 16, 2, 22, 16}));
        break;
    case 1: {  // five-point flare
        std::vector<float> v;
        for (int i = 0; i < 10; i++) {
            // Even points lie at radius 13.5 and odd ones at 5.5, 36 degrees apart. Starting at
            // -90 puts the first tip straight up, at 16, 2.5.
            float a = (i * 36 - 90) * 3.14159265f / 180.f, r = (i & 1) ? 5.5f : 13.5f;
            v.push_back(16 + r * std::cos(a)); v.push_back(16 + r * std::sin(a));
        }
        shape = offset(polygon(v), 1.0f);
        break;
    }
    case 2: {  // ragged burst
        std::vector<float> v;
        // Seeded afresh here, so the ragged outline does not depend on what was drawn before. One
        // number is drawn per point; an extra draw would reshape the rest.
        Rng rng(77);
        for (int i = 0; i < 14; i++) {
            float a = i * (360.f / 14) * 3.14159265f / 180.f, r = (i & 1) ? rng.range(6, 8) : rng.range(11, 14);
            v.push_back(16 + r * std::cos(a)); v.push_back(16 + r * std::sin(a));
        }
        shape = polygon(v);
        break;
    }
    default:  // crescent swirl
        shape = subtract(circle(16, 16, 12), circle(20, 12.5f, 9.5f));
        shape = unite(shape, circle(16, 16, 4.5f));
        break;
    }
    c.glow(shape, rgb(255, 240, 200, 0.45f), 3.5f);
    c.fill(shape, rgb(255, 236, 190, 0.85f), 1.6f);
    // The shape is shrunk by 3 and then 5.5 pixels to build a brighter core. Narrow tips vanish
    // when shrunk, so they keep only the outer colour.
    c.fill(offset(shape, -3.0f), rgb(255, 252, 235), 2.0f);
    c.fill(offset(shape, -5.5f), rgb(255, 255, 255), 2.0f);
    return c;
}

Canvas roundGlow() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            // Half a pixel is added to measure from pixel centres. Dividing by 15.5 makes the
            // outermost rows and columns fully transparent, so no square edge shows.
            float d = std::hypot(x + 0.5f - 16, y + 0.5f - 16) / 15.5f;
            // Falls from 1 at the centre through 0.375 at d = 0.5 to 0, flattening out at the rim.
            // The test for d >= 1 is needed because the polynomial rises again beyond it and would
            // light the corners.
            float a = d >= 1 ? 0 : (1 - d) * (1 - d) * (1 + d);  // soft round fall-off
            c.at(x, y) = rgb(255, 255, 255, clamp01(a));
        }
    return c;
}

}  // namespace

Canvas makeSprites() {
    // Slots are addressed by the frame numbers listed at the top, so a drawing moved to another
    // slot would show up in the wrong place in the game. Slots without a put, such as 5 and 22,
    // get no drawing.
    Sheet s(32, 8, 4);
    s.put(0, block());
    s.put(1, insect(-38, false));
    s.put(2, insect(-8, false));
    s.put(3, insect(22, false));
    s.put(4, insect(-10, true));
    s.put(6, gate(false));
    s.put(7, gate(true));
    for (int k = 0; k < 4; k++) s.put(8 + k, flame(k));
    s.put(12, frogFront());
    // Walk cycle: stand, crouch, spring, land.
    SidePose stand{0, 1, -4, {9, 24.5f}, {4.5f, 30.2f, 14, 30.2f}, {21, 24, 23, 30}};
    // The back foot has the same coordinates as in the stand pose, so it stays planted while the
    // negative lift sinks the body by 1.5 pixels.
    SidePose crouch{-1.5f, 0.92f, 0, {9, 25.5f}, {4.5f, 30.2f, 14, 30.2f}, {21, 25.5f, 24.5f, 30}};
    SidePose spring{4, 1.04f, -14, {8, 21}, {6, 23.5f, 1.5f, 30}, {22, 18.5f, 26.5f, 22.5f}};
    SidePose land{2.5f, 1, -6, {9, 22.5f}, {4, 25.5f, 11, 28}, {22, 21.5f, 26, 29.5f}};
    s.put(18, frogSide(stand, 0));
    s.put(19, frogSide(crouch, 0));
    s.put(20, frogSide(spring, 0));
    s.put(21, frogSide(land, 0));
    s.put(23, frogCaught());
    SidePose slump{-1, 0.9f, 8, {9, 25.5f}, {4, 30.2f, 13, 30.2f}, {21, 25.5f, 25, 30}};
    s.put(24, frogSide(slump, 2));
    s.put(25, roundGlow());
    return s.img;
}

}  // namespace ag
