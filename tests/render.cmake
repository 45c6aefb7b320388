# Window, renderers, images and pixel buffers.
qh_gtest(test_render_images LABELS unit SOURCES test_render_images.cpp LIBS zoltframe lodepng)
qh_gtest(test_render_window LABELS window SOURCES test_render_window.cpp LIBS zoltframe lodepng)
qh_gtest(test_render_placement LABELS window SOURCES test_render_placement.cpp LIBS zoltframe)
# The window as the desktop sees it (read back from X): start-up, icon, shapes.
qh_gtest(test_render_desktop LABELS window SOURCES test_render_desktop.cpp LIBS zoltframe lodepng glfw X11)
target_compile_definitions(test_render_desktop PRIVATE QH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
