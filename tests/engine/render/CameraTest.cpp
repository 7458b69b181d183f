/*
 * Checks how cameras map between world, viewport, screen and rays, how the main camera is chosen,
 * and how a render backend is driven. Tests build cameras through a helper inside a fresh test
 * world, then compare projected points with values worked out by hand or send them there and back.
 * The last test steps the world with a recording backend, which shows the drawing order and the
 * current camera at each draw.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/render/Render.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Sets the tag and pose before adding the Camera, so the component starts on an object that is
// already in place. An identity rotation looks along +z.
Camera& MakeCamera(const char* name, Vector3 position = {}, Quaternion rotation = Quaternion::identity(),
                   const char* tag = "Untagged") {
    GameObject& object = GameObject::Create(name);
    object.setTag(tag);
    object.transform().SetPositionAndRotation(position, rotation);
    return object.AddComponent<Camera>();
}

// The tolerance applies to each component separately, not to the length of the difference.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}  // namespace

TEST(Camera, DefaultsAndScreenSize) {
    hvtest::TestWorld tw;
    Camera& camera = MakeCamera("cam");
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    EXPECT_FLOAT_EQ(camera.fieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(camera.nearClipPlane(), 0.3f);
    EXPECT_FLOAT_EQ(camera.farClipPlane(), 1000.0f);
    EXPECT_NEAR(camera.aspect(), 1280.0f / 720.0f, 1e-5f);
    Screen::SetResolution(800, 800);
    EXPECT_NEAR(camera.aspect(), 1.0f, 1e-5f) << "the aspect follows the screen unless set";
    EXPECT_EQ(camera.pixelWidth(), 800);
}

TEST(Camera, WorldToScreenPointMapsAxesAndDepth) {
    hvtest::TestWorld tw;
    Camera& camera = MakeCamera("cam", {0, 0, -10});
    // Straight ahead: the screen centre, z is the distance along forward.
    ExpectNear(camera.WorldToScreenPoint({0, 0, 5}), {640, 360, 15}, 1e-3f, "ahead");
    // On the top edge of the view: tan(30 deg) * distance up.
    const float up = std::tan(30.0f * Mathf::Deg2Rad) * 10.0f;
    // The 60 degree field of view is vertical, so half of it is 30 degrees: 10 * tan(30) is about
    // 5.77 up. Screen y grows upwards, which puts that point at 720.
    ExpectNear(camera.WorldToScreenPoint({0, up, 0}), {640, 720, 10}, 1e-2f, "top edge");
    // The horizontal half-width is the vertical one times the aspect, about 5.77 * 1.78 = 10.26.
    ExpectNear(camera.WorldToScreenPoint({up * 1280.0f / 720.0f, 0, 0}), {1280, 360, 10}, 1e-2f, "right edge");
    EXPECT_LT(camera.WorldToScreenPoint({0, 0, -20}).z, 0.0f) << "behind the camera";
    EXPECT_LT(camera.WorldToScreenPoint({-1, 0, 0}).x, 640.0f) << "left of the axis is left on screen";
}

TEST(Camera, ScreenPointToRayProjectsBackToTheSamePixel) {
    hvtest::TestWorld tw;
    // An offset position and a turn about all three axes keep a swapped axis or a missed
    // translation from cancelling out.
    Camera& camera = MakeCamera("cam", {1, 2, -10}, Quaternion::Euler(10, 30, 5));
    camera.setFieldOfView(75);
    const Vector3 pixels[] = {{640, 360, 0}, {0, 0, 0}, {1279, 719, 0}, {300, 200, 0}, {1100, 50, 0}};
    for (const Vector3& px : pixels) {
        const Ray ray = camera.ScreenPointToRay(px);
        EXPECT_NEAR(camera.WorldToScreenPoint(ray.origin).z, camera.nearClipPlane(), 1e-3f)
                << "starts on the near plane";
        // Points at very different distances along one ray must land on the same pixel, so an
        // error in the direction shows up as drift.
        for (float distance : {0.5f, 25.0f, 400.0f}) {
            const Vector3 back = camera.WorldToScreenPoint(ray.GetPoint(distance));
            EXPECT_NEAR(back.x, px.x, 0.05f) << px << " at " << distance;
            EXPECT_NEAR(back.y, px.y, 0.05f) << px << " at " << distance;
            EXPECT_GT(back.z, 0.0f);
        }
        // Here z is the depth along the camera's forward axis, not the distance along the ray, so
        // 12 has to come back as 12 even for corner pixels.
        const Vector3 world = camera.ScreenToWorldPoint({px.x, px.y, 12.0f});
        ExpectNear(camera.WorldToScreenPoint(world), {px.x, px.y, 12.0f}, 0.05f, "ScreenToWorldPoint round trip");
    }
}

TEST(Camera, ViewportRectAndOrthographicProjection) {
    hvtest::TestWorld tw;
    Camera& camera = MakeCamera("cam");
    // The rect is in fractions of the screen: x from 0.5 with width 0.5 covers pixels 640 to 1280,
    // whose centre is 960.
    camera.setRect({0.5f, 0.0f, 0.5f, 1.0f});
    ExpectNear(camera.WorldToScreenPoint({0, 0, 10}), {960, 360, 10}, 1e-2f, "centre of the right half");
    // Viewport coordinates are relative to the camera's own rect, so the centre stays at 0.5
    // although the pixel moved.
    ExpectNear(camera.WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10}, 1e-4f, "viewport centre");

    camera.setRect({0, 0, 1, 1});
    camera.setOrthographic(true);
    // The orthographic size is half the view height, so y = 4 is the top edge.
    camera.setOrthographicSize(4);
    ExpectNear(camera.WorldToViewportPoint({0, 4, 50}), {0.5f, 1.0f, 50}, 1e-4f, "top edge at any depth");
    const Ray ray = camera.ViewportPointToRay({0.0f, 0.5f, 0});
    EXPECT_EQ(ray.direction, Vector3::forward()) << "orthographic rays are parallel";
    // Viewport x = 0 is the left edge, half a view width from the axis: 4 * aspect to the left.
    EXPECT_NEAR(ray.origin.x, -4.0f * camera.aspect(), 1e-4f);
}

TEST(Camera, MainIsTheFirstEnabledTaggedCameraInHierarchyOrder) {
    hvtest::TestWorld tw;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& untagged = MakeCamera("plain");
    EXPECT_EQ(Camera::main(), nullptr) << "only cameras tagged MainCamera count";

    GameObject& rig = GameObject::Create("rig");
    Camera& first = MakeCamera("first", {}, Quaternion::identity(), "MainCamera");
    first.transform().SetParent(&rig.transform());
    GameObject& holder = GameObject::Create("holder");
    holder.transform().SetParent(&rig.transform());
    Camera& second = MakeCamera("second", {}, Quaternion::identity(), "MainCamera");
    second.transform().SetParent(&holder.transform());
    // Under the rig, `first` comes before the holder, and `second` sits one level deeper inside
    // the holder.
    EXPECT_EQ(Camera::main(), &first);

    first.setEnabled(false);
    EXPECT_EQ(Camera::main(), &second) << "a disabled camera is skipped";
    first.setEnabled(true);
    first.gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), &second) << "a camera on an inactive object is skipped";
    first.gameObject().SetActive(true);
    // Moving the holder before `first` puts its child first in hierarchy order.
    holder.transform().SetSiblingIndex(0);
    EXPECT_EQ(Camera::main(), &second);
    EXPECT_EQ(Camera::current(), &second) << "outside drawing the current camera is the main camera";

    untagged.setDepth(5);
    first.setDepth(-1);
    second.setDepth(2);
    // The list is sorted by rising depth, -1, 2, 5, and includes the untagged camera, which main()
    // ignores.
    const std::vector<Camera*> all = Camera::allCameras();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], &first);
    EXPECT_EQ(all[1], &second);
    EXPECT_EQ(all[2], &untagged);
}

namespace {
// Stands in for a real renderer: walks the scene's cameras in the order given, marks each as
// current, and records what it saw.
class RecordingBackend : public IRenderBackend {
public:
    std::vector<std::string> drawn;
    std::vector<Camera*> currentDuringDraw;
    void Render(RenderSystem& scene, float) override {
        for (Camera* camera : scene.cameras()) {
            scene.setCurrentCamera(camera);
            drawn.push_back(camera->gameObject().name());
            // Reads the camera back through Camera::current() rather than using the loop variable,
            // so the record proves that setCurrentCamera took effect.
            currentDuringDraw.push_back(Camera::current());
        }
    }
};
}  // namespace

TEST(RenderSystem, BackendDrawsCamerasByDepthAtTheRenderPhase) {
    hvtest::TestWorld tw;
    // The overlay is created first but has the greater depth, so creation order alone would give
    // the wrong result.
    Camera& far = MakeCamera("overlay");
    far.setDepth(10);
    Camera& main = MakeCamera("main", {}, Quaternion::identity(), "MainCamera");
    // The test keeps its own shared pointer, so the records stay readable after the backend is
    // handed to the render system.
    auto backend = std::make_shared<RecordingBackend>();
    tw.Step();  // no backend: nothing drawn, nothing lost
    tw->System<RenderSystem>().SetBackend(backend);
    tw.Step();
    EXPECT_EQ(backend->drawn, (std::vector<std::string>{"main", "overlay"}));
    EXPECT_EQ(backend->currentDuringDraw, (std::vector<Camera*>{&main, &far}));
    EXPECT_EQ(Camera::current(), &main) << "after drawing, current falls back to main";
    // Two steps ran, but the one without a backend does not count as a rendered frame.
    EXPECT_EQ(tw->System<RenderSystem>().renderedFrames(), 1);
}
