ach_area(ui DEPS base gfx text skin lang pack progress list stats settings input TEST_LIBS ach_runtime)
