# Window, renderers, images and pixel buffers.
qh_gtest(test_render_images LABELS unit SOURCES test_render_images.cpp LIBS zoltframe lodepng)
qh_gtest(test_render_window LABELS window SOURCES test_render_window.cpp LIBS zoltframe lodepng)
qh_gtest(test_render_placement LABELS window SOURCES test_render_placement.cpp LIBS zoltframe)
