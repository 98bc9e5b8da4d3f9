ach_area(skin DEPS base gfx)
