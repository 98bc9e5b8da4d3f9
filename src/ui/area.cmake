ach_area(ui DEPS base gfx text skin lang pack progress TEST_LIBS ach_runtime)
